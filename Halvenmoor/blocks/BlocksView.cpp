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
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

constexpr const char* heldKey =
    "Some blocks couldn't be read. So that no lock in them is lost, nothing can be "
    "changed until you choose what to do.";
constexpr const char* keepReadableKey = "Keep What Could Be Read";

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

    held_ = new QWidget(content);
    auto* heldColumn = new QVBoxLayout(held_);
    heldColumn->setContentsMargins(0, 0, 0, 0);
    heldColumn->setSpacing(8);
    heldColumn->addWidget(new WarningLine(QString::fromUtf8(heldKey), held_));
    keepReadable_ = new SheetButton(
        localized(QString::fromUtf8(keepReadableKey)), false, true, [this] { askToKeepReadable(); }, held_);
    heldColumn->addWidget(keepReadable_, 0, Qt::AlignLeading);
    column->addWidget(held_);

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
    connect(store, &ObservableBlocksStore::heldChanged, this, &BlocksView::refresh);
    followLookAndLanguage(this, [this] { retitle(); });
    refresh();
}

void BlocksView::retitle() {
    title_->setTitle(localized(QStringLiteral("Website & App Blocks")));
    newButton_->setText(newBlockTitle());
    newButton_->setAccessibleName(newBlockTitle());
    empty_->setText(localized(QStringLiteral("No blocks yet.")));
    keepReadable_->setTitle(localized(QString::fromUtf8(keepReadableKey)));
}

void BlocksView::refresh() {
    const ObservableBlocksStore& store = *model_.services().store;
    // While held, its own notice says all there is to say.
    held_->setVisible(store.held());
    damaged_->setVisible(store.damagedFileKept() && !store.held());
    unsaved_->setVisible(store.saveFailed() && !store.held());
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
    const Uuid id = block.id;
    QMessageBox* asked =
        askToConfirm(localized(QStringLiteral("Delete “%@”?"), {QString::fromStdString(block.name)}),
                     QString(), localized(QStringLiteral("Delete")), [this, id] {
                         // The store asks the lock again, and keeps a block locked since.
                         if (!model_.remove(id)) {
                             showNotDeleted();
                         }
                     });
    if (asked != nullptr) {
        // A lock that begins while it asks takes the question back.
        closeWhenLocked(asked, [this, id] { return model_.isLocked(id); });
    }
}

void BlocksView::askToKeepReadable() {
    askToConfirm(
        localized(QStringLiteral("Keep only the blocks that could be read?")),
        localized(QStringLiteral("Blocks that couldn't be read are left out, with their locks. A copy of "
                                 "the damaged file stays in Halven Moor's data folder.")),
        localized(QString::fromUtf8(keepReadableKey)), [this] {
            model_.services().store->keepReadableBlocks();
            refresh();
        });
}

QMessageBox* BlocksView::askToConfirm(const QString& text, const QString& details, const QString& action,
                                      std::function<void()> confirmed) {
    if (alert_ != nullptr) {
        return nullptr;
    }
    alert_ = newSheetAlert(this);
    alert_->setText(text);
    if (!details.isEmpty()) {
        alert_->setInformativeText(details);
    }
    QPushButton* cancel = alert_->addButton(localized(QStringLiteral("Cancel")), QMessageBox::RejectRole);
    QPushButton* confirm = alert_->addButton(action, QMessageBox::DestructiveRole);
    alert_->setEscapeButton(cancel);
    connect(alert_, &QMessageBox::finished, this, [this, confirm, confirmed = std::move(confirmed)] {
        const bool chosen = alert_ != nullptr && alert_->clickedButton() == confirm;
        alert_ = nullptr;
        if (chosen) {
            confirmed();
        }
    });
    alert_->open();
    return alert_;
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
