#include "Halvenmoor/blocks/BlocksView.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "Halvenmoor/blocks/BlockListRow.h"
#include "Halvenmoor/blocks/ObservableBlocksStore.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/DisplayText.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/LockWatch.h"
#include "Halvenmoor/ui/PrimaryButton.h"
#include "Halvenmoor/ui/ScrollingPage.h"
#include "Halvenmoor/ui/SheetAlert.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

QString newBlockTitle() {
    return QStringLiteral("+  ") + localized(QStringLiteral("New Block"));
}

} // namespace

BlocksView::BlocksView(BlocksServices services, QWidget* parent)
    : QWidget(parent), model_(std::move(services)) {
    const ScrollingPage page = fillWithScrollingPage(this, 32, 12);
    QWidget* content = page.content;
    QVBoxLayout* column = page.column;

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 8);
    title_ = new DisplayText(localized(QStringLiteral("Website & App Blocks")), content);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    newButton_ = new PrimaryButton(
        newBlockTitle(), true, [this] { model_.openNew(); }, content);
    newButton_->setFixedWidth(140);
    header->addWidget(newButton_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    damaged_ =
        new WarningLine(QStringLiteral("Some saved items couldn't be read and may be missing."), content);
    unsaved_ = new WarningLine(QStringLiteral("Some changes couldn't be saved."), content);
    column->addWidget(damaged_);
    column->addWidget(unsaved_);

    rowsColumn_ = new QVBoxLayout;
    rowsColumn_->setSpacing(12);
    column->addLayout(rowsColumn_);
    empty_ = new TextLabel(QString(), fonts::body(), PaletteColor::inkMuted, content);
    column->addWidget(empty_);
    column->addStretch(1);

    ObservableBlocksStore* store = model_.services().store;
    connect(store, &ObservableBlocksStore::blocksChanged, this, &BlocksView::refresh);
    connect(store, &ObservableBlocksStore::damagedFileKeptChanged, this, &BlocksView::refresh);
    connect(store, &ObservableBlocksStore::saveFailedChanged, this, &BlocksView::refresh);
    followLookAndLanguage(this, [this] { retitle(); });
    refresh();
}

void BlocksView::retitle() {
    title_->setTitle(localized(QStringLiteral("Website & App Blocks")));
    newButton_->setText(newBlockTitle());
    newButton_->setAccessibleName(newBlockTitle());
    empty_->setText(localized(QStringLiteral("No blocks yet.")));
}

void BlocksView::refresh() {
    const ObservableBlocksStore& store = *model_.services().store;
    damaged_->setVisible(store.damagedFileKept());
    unsaved_->setVisible(store.saveFailed());
    empty_->setVisible(store.blocks().empty());
    rebuildRows();
}

void BlocksView::rebuildRows() {
    const std::vector<Block>& blocks = model_.services().store->blocks();
    // Rows are kept by position and refilled; only the count changes them.
    while (rows_.size() > blocks.size()) {
        rows_.back()->deleteLater();
        rowsColumn_->removeWidget(rows_.back());
        rows_.pop_back();
    }
    while (rows_.size() < blocks.size()) {
        const std::size_t index = rows_.size();
        auto* row = new BlockListRow(blocks[index], model_.flags(blocks[index]), this);
        rowsColumn_->addWidget(row);
        rows_.push_back(row);
        connect(row, &BlockListRow::toggleRequested, this, [this, row](bool on) {
            if (model_.setEnabled(row->block().id, on)) {
                showNeedsBrowser();
            }
        });
        connect(row, &BlockListRow::lockPressed, this, [this, row] { model_.lockTapped(row->block().id); });
        connect(row, &BlockListRow::openPressed, this, [this, row] { model_.open(row->block()); });
        connect(row, &BlockListRow::deleteRequested, this, [this, row] { askToDelete(row->block()); });
        if (model_.services().makeRowAccessory) {
            row->setAccessory(model_.services().makeRowAccessory(blocks[index]));
        }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        rows_[i]->setBlock(blocks[i], model_.flags(blocks[i]));
        if (rows_[i]->accessory() != nullptr && model_.services().showRowAccessory) {
            model_.services().showRowAccessory(rows_[i]->accessory(), blocks[i]);
        }
    }
}

void BlocksView::askToDelete(const Block& block) {
    if (alert_ != nullptr) {
        return;
    }
    alert_ = newSheetAlert(this);
    alert_->setText(localized(QStringLiteral("Delete “%@”?"), {QString::fromStdString(block.name)}));
    QPushButton* cancel = alert_->addButton(localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    QPushButton* remove =
        alert_->addButton(localized(QStringLiteral("Delete")), QMessageBox::DestructiveRole);
    alert_->setEscapeButton(cancel);
    const Uuid id = block.id;
    // A lock that begins while it asks takes the question back.
    closeWhenLocked(alert_, [this, id] { return model_.isLocked(id); });
    connect(alert_, &QMessageBox::finished, this, [this, remove, id] {
        const bool confirmed = alert_ != nullptr && alert_->clickedButton() == remove;
        alert_ = nullptr;
        // The store asks the lock again, and keeps a block locked since.
        if (confirmed && !model_.remove(id)) {
            showNotDeleted();
        }
    });
    alert_->open();
}

void BlocksView::showNotDeleted() {
    alert_ = newSheetAlert(this);
    alert_->setText(localized(QStringLiteral("This block is locked now, so it wasn't deleted.")));
    QPushButton* close = alert_->addButton(localized(QStringLiteral("Close")), QMessageBox::RejectRole);
    alert_->setEscapeButton(close);
    connect(alert_, &QMessageBox::finished, this, [this] { alert_ = nullptr; });
    alert_->open();
}

void BlocksView::showNeedsBrowser() {
    if (alert_ != nullptr) {
        return;
    }
    alert_ = newSheetAlert(this);
    alert_->setText(localized(QStringLiteral("Connect a browser first")));
    alert_->setInformativeText(localized(QStringLiteral(
        "With no browser connected, a lock on websites would close every browser on this Mac. Connect one on "
        "Home, then try again.")));
    QPushButton* close = alert_->addButton(localized(QStringLiteral("Close")), QMessageBox::RejectRole);
    alert_->setEscapeButton(close);
    connect(alert_, &QMessageBox::finished, this, [this] { alert_ = nullptr; });
    alert_->open();
}

} // namespace halvenmoor
