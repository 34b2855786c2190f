/*
 * Paints a text in a bordered capsule, with ink and fill chosen by tone at each paint. The size
 * hint and the painting share the same insets, so the text gets just the room that was measured
 * for it.
 */
#include "Halvenmoor/ui/Chip.h"

#include <QPainter>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

Chip::Chip(const QString& text, Tone tone, QWidget* parent) : QWidget(parent), text_(text), tone_(tone) {
    setFont(fonts::caption());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
    followLookAndLanguage(this, [this] { update(); });
}

void Chip::setText(const QString& text) {
    text_ = text;
    setAccessibleName(text);
    // The width follows the text, so the layout has to ask for the hint again; a repaint alone
    // would keep the old size.
    updateGeometry();
    update();
}

QSize Chip::sizeHint() const {
    const QFontMetrics metrics(font());
    // Room for 8 on each side and 4 above and below, as paintEvent takes off again: a text 40 wide
    // and 14 high makes a chip of 56 by 22. Change both together.
    return QSize(metrics.horizontalAdvance(text_) + 16, metrics.height() + 8);
}

void Chip::paintEvent(QPaintEvent*) {
    PaletteColor text = PaletteColor::inkMuted;
    PaletteColor fill = PaletteColor::raised;
    switch (tone_) {
    // Strike keeps the neutral colours; its line is drawn over the text at the end.
    case Tone::neutral:
    case Tone::strike:
        break;
    case Tone::accent:
        text = PaletteColor::accent;
        fill = PaletteColor::accentWash;
        break;
    case Tone::warn:
        text = PaletteColor::warning;
        fill = PaletteColor::warningWash;
        break;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(fill));
    painter.drawPath(capsule(bounds));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color(PaletteColor::line), 1));
    painter.drawPath(capsule(bounds.adjusted(0.5, 0.5, -0.5, -0.5)));

    const QRectF textRect = bounds.adjusted(8, 4, -8, -4);
    painter.setPen(color(text));
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignCenter, text_);
    if (tone_ == Tone::strike) {
        const QFontMetricsF metrics(font());
        const qreal width = metrics.horizontalAdvance(text_);
        const qreal y = textRect.center().y() + 0.5;
        // The text is centred, so the line starts half its width left of the middle and crosses
        // the words only, not the padding.
        const qreal x = textRect.center().x() - width / 2;
        painter.setPen(QPen(color(PaletteColor::inkFaint), 1));
        painter.drawLine(QPointF(x, y), QPointF(x + width, y));
    }
}

} // namespace halvenmoor
