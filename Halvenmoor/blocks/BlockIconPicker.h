#pragma once

#include <vector>

#include <QAbstractButton>
#include <QDialog>

#include "HalvenmoorCore/model/BlockArt.h"

namespace halvenmoor {

class BlockIcon;

// One picture of the picker: the tile at 58 points with a 2-point accent
// border inside a 15-point rounded square while selected.
class BlockIconCell : public QAbstractButton {
    Q_OBJECT

  public:
    BlockIconCell(BlockArt art, bool selected, QWidget* parent = nullptr);

    BlockArt art() const { return art_; }
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override { return {58, 58}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    BlockArt art_;
    bool selected_;
};

// The sheet to choose a block's picture: the fourteen pictures in five
// columns; the cell of the current icon's art is marked. Pressing a cell
// emits its picture name (so an older symbol name becomes a picture name)
// and closes the sheet. It never saves the block: the editor does.
class BlockIconPicker : public QDialog {
    Q_OBJECT

  public:
    explicit BlockIconPicker(const QString& currentIcon, QWidget* parent = nullptr);

    const std::vector<BlockIconCell*>& cells() const { return cells_; }

  signals:
    void chosen(const QString& rawValue);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<BlockIconCell*> cells_;
};

} // namespace halvenmoor
