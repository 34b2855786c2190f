#pragma once

#include <QAbstractButton>
#include <QWidget>

#include "Halvenmoor/blocks/BlockRowLook.h"
#include "HalvenmoorCore/model/Block.h"

class QLabel;
class QVBoxLayout;

namespace halvenmoor {

class AccentSwitch;
class BlockIcon;
class NameLabel;
class TextLabel;

// The row's lock control: a symbol and a title in the body font, semibold.
class BlockLockButton : public QAbstractButton {
    Q_OBJECT

  public:
    explicit BlockLockButton(QWidget* parent = nullptr);
    void showLook(const BlockRowLook& look);
    QString symbol() const { return symbol_; }
    bool isAccent() const { return accent_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString symbol_;
    bool accent_ = false;
};

// One card of the blocks list: the block's picture, name and summary, then
// its switch and its lock control. It changes nothing itself: a click on the
// card asks to open the block, the switch asks to turn it on or off, the
// lock control and the context menu's "Delete" ask the list.
class BlockListRow : public QWidget {
    Q_OBJECT

  public:
    BlockListRow(const Block& block, const BlockRowFlags& flags, QWidget* parent = nullptr);

    void setBlock(const Block& block, const BlockRowFlags& flags);
    const Block& block() const { return block_; }
    const BlockRowLook& look() const { return look_; }
    AccentSwitch* toggle() const { return toggle_; }
    BlockLockButton* lockButton() const { return lock_; }
    // A control of another part of the app, shown under the lock control
    // (the block's timed-open control); the row takes it.
    void setAccessory(QWidget* accessory);
    QWidget* accessory() const { return accessory_; }

  signals:
    void toggleRequested(bool on);
    void lockPressed();
    void openPressed();
    void deleteRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void refresh();

    Block block_;
    BlockRowFlags flags_;
    BlockRowLook look_;
    BlockIcon* icon_;
    NameLabel* name_;
    TextLabel* summary_;
    AccentSwitch* toggle_;
    TextLabel* onOff_;
    BlockLockButton* lock_;
    QVBoxLayout* trailing_ = nullptr;
    QWidget* accessory_ = nullptr;
};

} // namespace halvenmoor
