/*
 * Sets a label and an optional trailing control in one horizontal row and paints the divider when
 * it was asked for. The layout does the placing and mirrors it for right-to-left languages.
 */
#include "Halvenmoor/ui/FormRow.h"

#include <QHBoxLayout>
#include <QPainter>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

FormRow::FormRow(const QString& label, bool divider, QWidget* trailing, QWidget* parent)
    : QWidget(parent), label_(new TextLabel(label, systemFont(13), PaletteColor::ink, this)),
      trailing_(trailing), divider_(divider) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(0);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    // Keeps at least 12 between label and control, and takes up spare width to push the control to
    // the trailing edge.
    row->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    if (trailing_ != nullptr) {
        row->addWidget(trailing_, 0, Qt::AlignVCenter);
    }
    setMinimumHeight(44);
    // The divider's colour is looked up while painting, so a repaint is enough to follow the
    // appearance.
    followLookAndLanguage(this, [this] { update(); });
}

void FormRow::paintEvent(QPaintEvent*) {
    if (divider_) {
        QPainter painter(this);
        drawRowDivider(painter, *this);
    }
}

} // namespace halvenmoor
