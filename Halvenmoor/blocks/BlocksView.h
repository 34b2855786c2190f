#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QWidget>

#include "Halvenmoor/blocks/BlocksScreenModel.h"
#include "Halvenmoor/ui/WarningLine.h"

class QMessageBox;
class QScrollArea;
class QVBoxLayout;

namespace halvenmoor {

class BlockListRow;
class DisplayText;
class PrimaryButton;
class SheetButton;
class TextLabel;

// The "Website & App Blocks" screen: every block of the store as a row, a
// button for a new block, and the warnings that something wasn't read or
// saved. It redraws from the store on every change; refresh() redraws for
// changes the store doesn't signal (the session, locks, browsers, places).
class BlocksView : public QWidget {
    Q_OBJECT

  public:
    explicit BlocksView(BlocksServices services, QWidget* parent = nullptr);

    BlocksScreenModel& model() { return model_; }
    void refresh();

    PrimaryButton* newButton() const { return newButton_; }
    WarningLine* damagedWarning() const { return damaged_; }
    WarningLine* saveWarning() const { return unsaved_; }
    // Shown while the blocks file couldn't be read whole, with the button
    // that keeps what could be read.
    QWidget* heldNotice() const { return held_; }
    SheetButton* keepReadableButton() const { return keepReadable_; }
    TextLabel* emptyText() const { return empty_; }
    const std::vector<BlockListRow*>& rows() const { return rows_; }
    // The open "Delete …?", "Connect a browser first" or "wasn't deleted"
    // alert, if any.
    QMessageBox* alert() const { return alert_; }

    void askToDelete(const Block& block);
    // Asks before going on with the blocks that could be read.
    void askToKeepReadable();

  private:
    // The alert that asks before `confirmed` runs: Cancel, or `action`; null
    // when another alert is open.
    QMessageBox* askToConfirm(const QString& text, const QString& details, const QString& action,
                              std::function<void()> confirmed);
    void rebuildRows();
    void retitle();
    void showNeedsBrowser();
    void showNotDeleted();

    BlocksScreenModel model_;
    DisplayText* title_;
    PrimaryButton* newButton_;
    WarningLine* damaged_;
    WarningLine* unsaved_;
    QWidget* held_;
    SheetButton* keepReadable_;
    QVBoxLayout* rowsColumn_;
    TextLabel* empty_;
    std::vector<BlockListRow*> rows_;
    QMessageBox* alert_ = nullptr;
};

} // namespace halvenmoor
