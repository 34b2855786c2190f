#include "Halvenmoor/sessions/SessionRing.h"

#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/FormatClock.h"
#include "Halvenmoor/text/FormatDuration.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

namespace {

// In the appearance in force.
RingLook sessionRingLook(qreal size) {
    return RingLook{size, size >= 120 ? 6.0 : 4.0, color(PaletteColor::line), color(PaletteColor::accent),
                    color(PaletteColor::accent)};
}

} // namespace

SessionRing::SessionRing(qreal size, QWidget* parent)
    : ProgressRing(sessionRingLook(size), parent), size_(size), clock_(formatClock(0)) {
    setLayoutDirection(Qt::LeftToRight);
    followLookAndLanguage(this, [this] {
        setAccessibleName(localized(QStringLiteral("%@ remaining"), {clock_}));
        totalText_ = formatDuration(total_);
        setLook(sessionRingLook(size_));
    });
    setFixedSize(sizeHint());
}

void SessionRing::setValues(double progress, double remaining, double total) {
    const QString clock = formatClock(remaining);
    const QString totalText = formatDuration(total);
    progress_ = progress;
    total_ = total;
    // The arc moves with the clock: one redraw per change of the text.
    if (valued_ && clock == clock_ && totalText == totalText_) {
        return;
    }
    valued_ = true;
    clock_ = clock;
    totalText_ = totalText;
    setAccessibleName(localized(QStringLiteral("%@ remaining"), {clock_}));
    setValue(RingValue{progress, false});
    update();
}

void SessionRing::paintEvent(QPaintEvent*) {
    ++paints_;
    QPainter painter(this);
    drawRing(painter);
    const QFont clockFont = monospacedDigitFont(isLarge() ? 56 : 15, QFont::Medium);
    const QFontMetricsF clockMetrics(clockFont);
    const QFont totalFont = systemFont(12, QFont::Medium);
    const QFontMetricsF totalMetrics(totalFont);
    const QString of = localized(QStringLiteral("of %@"), {totalText_});
    const qreal height = clockMetrics.height() + (isLarge() ? 4 + totalMetrics.height() : 0);
    qreal top = (size_ - height) / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(clockFont);
    painter.setPen(color(PaletteColor::ink));
    painter.drawText(QRectF(0, top, size_, clockMetrics.height()), Qt::AlignCenter, clock_);
    if (isLarge()) {
        top += clockMetrics.height() + 4;
        painter.setFont(totalFont);
        painter.setPen(color(PaletteColor::inkMuted));
        painter.drawText(QRectF(0, top, size_, totalMetrics.height()), Qt::AlignCenter, of);
    }
}

} // namespace halvenmoor
