#include "Halvenmoor/ui/Shield.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

QPainterPath Shield::outline(qreal size) {
    const qreal u = size / 64;
    QPainterPath path;
    path.moveTo(32 * u, 4 * u);
    path.lineTo(56 * u, 14 * u);
    path.lineTo(56 * u, 32 * u);
    path.cubicTo(56 * u, 46 * u, 44 * u, 56 * u, 32 * u, 60 * u);
    path.cubicTo(20 * u, 56 * u, 8 * u, 46 * u, 8 * u, 32 * u);
    path.lineTo(8 * u, 14 * u);
    path.closeSubpath();
    return path;
}

QPainterPath Shield::body(qreal size) {
    const qreal u = size / 64;
    return continuousRoundedRect(QRectF(24 * u, 26 * u, 16 * u, 14 * u), 2 * u);
}

QPainterPath Shield::shackle(qreal size) {
    const qreal u = size / 64;
    return continuousRoundedRect(QRectF(27 * u, 20 * u, 10 * u, 10 * u), 5 * u);
}

Shield::Shield(qreal size, bool active, QWidget* parent) : QWidget(parent), size_(size), active_(active) {
    setFixedSize(qCeil(size), qCeil(size));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* effect = new QGraphicsDropShadowEffect(this);
    effect->setOffset(0, 0);
    effect->setBlurRadius(24); // the glow's radius of 12 points as a blur width
    setGraphicsEffect(effect);
    followLookAndLanguage(this, [this] { refresh(); });
}

void Shield::setActive(bool active) {
    active_ = active;
    refresh();
}

void Shield::refresh() {
    if (auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect())) {
        effect->setColor(active_ ? color(PaletteColor::accent, 0.40) : QColor(Qt::transparent));
    }
    update();
}

void Shield::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter, size_, active_);
}

void Shield::draw(QPainter& painter, qreal size, bool active) {
    const qreal u = size / 64;
    const QColor ink = color(active ? PaletteColor::accent : PaletteColor::inkFaint);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ink, 3 * u, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(outline(size));
    // The shackle first: its lower half lies behind the body.
    painter.setPen(QPen(ink, 2.5 * u));
    painter.drawPath(shackle(size));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    QPainterPath filled = body(size);
    filled.setFillRule(Qt::WindingFill);
    painter.drawPath(filled);
    painter.restore();
}

} // namespace halvenmoor
