#include "Halvenmoor/ui/RowGroup.h"

#include <QPainter>
#include <QVBoxLayout>

#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

RowGroup::RowGroup(QWidget* parent) : QWidget(parent), rows_(new QVBoxLayout(this)) {
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    followLookAndLanguage(this, [this] { update(); });
}

void RowGroup::addRow(QWidget* row) {
    rows_->addWidget(row);
}

int RowGroup::rowCount() const {
    return rows_->count();
}

void RowGroup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    fillWithBorder(painter, QRectF(rect()), 12, color(PaletteColor::contrast, 0.035),
                   color(PaletteColor::contrast, 0.07));
}

} // namespace halvenmoor
