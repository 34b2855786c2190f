#pragma once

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
    TextLabel* emptyText() const { return empty_; }
    const std::vector<BlockListRow*>& rows() const { return rows_; }
    // The open "Delete …?", "Connect a browser first" or "wasn't deleted"
    // alert, if any.
    QMessageBox* alert() const { return alert_; }

    void askToDelete(const Block& block);

  private:
    void rebuildRows();
    void retitle();
    void showNeedsBrowser();
    void showNotDeleted();

    BlocksScreenModel model_;
    DisplayText* title_;
    PrimaryButton* newButton_;
    WarningLine* damaged_;
    WarningLine* unsaved_;
    QVBoxLayout* rowsColumn_;
    TextLabel* empty_;
    std::vector<BlockListRow*> rows_;
    QMessageBox* alert_ = nullptr;
};

} // namespace halvenmoor
