#include "Halvenmoor/ui/PlainButton.h"

#include <QPainter>

#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

PlainButton::PlainButton(const QString& title, const QFont& font, PaletteColor color, QWidget* parent)
    : QAbstractButton(parent), color_(color) {
    setText(title);
    setAccessibleName(title);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followLookAndLanguage(this, [this] { update(); });
}

void PlainButton::setTitle(const QString& title) {
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void PlainButton::setColor(PaletteColor color) {
    color_ = color;
    update();
}

QSize PlainButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 2, metrics.height());
}

void PlainButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor ink = color(color_);
    if (isDown()) {
        ink.setAlphaF(ink.alphaF() * 0.6);
    }
    painter.setOpacity(controlOpacity(*this));
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(
        rect(), Qt::AlignVCenter | Qt::AlignAbsolute | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft),
        text());
}

} // namespace halvenmoor
