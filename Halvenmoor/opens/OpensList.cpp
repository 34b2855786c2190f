#include "Halvenmoor/opens/OpensList.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/NameLabel.h"
#include "HalvenmoorCore/support/ReadOrEmpty.h"

namespace halvenmoor {

OpensList::OpensList(OpenControlServices services, std::function<const std::vector<Block>&()> blocks,
                     QWidget* parent)
    : QWidget(parent), services_(std::move(services)), blocks_(std::move(blocks)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(6);
    refresh();
}

void OpensList::refresh() {
    std::vector<Block> limited;
    for (const Block& block : readOrEmpty(blocks_)) {
        if (block.openLimit) {
            limited.push_back(block);
        }
    }
    // Every second the same rows only follow their blocks.
    if (limited.size() == controls_.size() && !limited.empty()) {
        bool any = false;
        for (std::size_t i = 0; i < limited.size(); ++i) {
            controls_[i]->setBlock(limited[i]);
            names_[i]->setText(QString::fromStdString(limited[i].name));
            rows_[i]->setVisible(controls_[i]->state().has_value());
            any = any || controls_[i]->state().has_value();
        }
        setVisible(any);
        return;
    }
    for (QWidget* row : rows_) {
        column_->removeWidget(row);
        row->deleteLater();
    }
    rows_.clear();
    controls_.clear();
    names_.clear();
    bool any = false;
    for (const Block& block : limited) {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* name = new NameLabel(QString::fromStdString(block.name), fonts::body(), PaletteColor::ink, row);
        auto* control = new OpenControl(services_, block, row);
        layout->addWidget(name, 1);
        layout->addWidget(control);
        column_->addWidget(row);
        rows_.push_back(row);
        controls_.push_back(control);
        names_.push_back(name);
        row->setVisible(control->state().has_value());
        any = any || control->state().has_value();
    }
    setVisible(any);
}

} // namespace halvenmoor
