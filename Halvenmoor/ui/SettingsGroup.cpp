#include "Halvenmoor/ui/SettingsGroup.h"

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

} // namespace halvenmoor
