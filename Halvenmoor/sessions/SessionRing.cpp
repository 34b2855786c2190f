#include "Halvenmoor/sessions/SessionRing.h"

#include <algorithm>

#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/FormatClock.h"
#include "Halvenmoor/text/FormatDuration.h"
#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

SessionRing::SessionRing(qreal size, QWidget* parent) : QWidget(parent), size_(size), clock_(formatClock(0)) {
    setFixedSize(sizeHint());
    setLayoutDirection(Qt::LeftToRight);
    setAccessibleName(localized(QStringLiteral("%@ remaining"), {clock_}));
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this, [this] {
        totalText_ = formatDuration(total_);
        update();
    });
}

QSize SessionRing::sizeHint() const {
    return QSizeF(size_, size_).toSize();
}

void SessionRing::setValues(double progress, double remaining, double total) {
    const QString clock = formatClock(remaining);
    const QString totalText = formatDuration(total);
    progress_ = progress;
    total_ = total;
    // The arc moves with the clock: one redraw per change of the text.
    if (clock == clock_ && totalText == totalText_) {
        return;
    }
    clock_ = clock;
    totalText_ = totalText;
    setAccessibleName(localized(QStringLiteral("%@ remaining"), {clock_}));
    update();
}

void SessionRing::paintEvent(QPaintEvent*) {
    ++paints_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = isLarge() ? 6 : 4;
    const QRectF circle = QRectF(0, 0, size_, size_).adjusted(line / 2, line / 2, -line / 2, -line / 2);

    QPen track(color(PaletteColor::line), line, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(track);
    painter.drawEllipse(circle);

    const double share = std::clamp(progress_, 0.0, 1.0);
    if (share > 0) {
        QPen arc(color(PaletteColor::accent), line, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(arc);
        // From twelve o'clock, clockwise (Qt counts angles anticlockwise).
        painter.drawArc(circle, 90 * 16, -static_cast<int>(share * 360 * 16));
    }

    const QFont clockFont = monospacedDigitFont(isLarge() ? 56 : 15, QFont::Medium);
    const QFontMetricsF clockMetrics(clockFont);
    const QFont totalFont = systemFont(12, QFont::Medium);
    const QFontMetricsF totalMetrics(totalFont);
    const QString of = localized(QStringLiteral("of %@"), {totalText_});
    const qreal height = clockMetrics.height() + (isLarge() ? 4 + totalMetrics.height() : 0);
    qreal top = (size_ - height) / 2;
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
