#include "Halvenmoor/ui/SettingsGroup.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/RowGroup.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

SettingsGroup::SettingsGroup(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    title_ = new TextLabel(title, systemFont(13, QFont::DemiBold), PaletteColor::inkMuted, this);
    column->addWidget(title_);
    rows_ = new RowGroup(this);
    column->addWidget(rows_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void SettingsGroup::addRow(QWidget* row) {
    rows_->addRow(row);
}

void SettingsGroup::addActionRow(const QString& title, const QString& detail, QWidget* action) {
    auto* row = new QWidget;
    row->setMinimumHeight(44);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new TextLabel(title, systemFont(13), PaletteColor::ink));
    auto* below = new TextLabel(detail, systemFont(12), PaletteColor::inkMuted);
    below->setWordWrap(true);
    texts->addWidget(below);
    layout->addLayout(texts, 1);
    layout->addSpacing(12);
    layout->addWidget(action, 0, Qt::AlignVCenter);
    addRow(row);
}

} // namespace halvenmoor
