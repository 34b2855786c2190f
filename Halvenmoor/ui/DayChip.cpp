/*
 * Paints a checkable round button from its checked and enabled states; the checking itself is left
 * to QAbstractButton.
 */
#include "Halvenmoor/ui/DayChip.h"

#include <QPainter>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

DayChip::DayChip(const QString& symbol, const QString& name, PaletteColor unchosenFill, QWidget* parent)
    : QAbstractButton(parent), unchosenFill_(unchosenFill) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setText(symbol);
    // The symbol alone may say little when read aloud, so the name is given separately.
    setAccessibleName(name);
    setFixedSize(27, 27);
}

void DayChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so the circle and the symbol fade together when the button is
    // disabled.
    painter.setOpacity(controlOpacity(*this));
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? color(PaletteColor::accent) : color(unchosenFill_, 0.06));
    painter.drawEllipse(QRectF(rect()));
    painter.setFont(systemFont(11, QFont::DemiBold));
    painter.setPen(isChecked() ? QColor(Qt::white) : color(PaletteColor::inkMuted));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace halvenmoor
