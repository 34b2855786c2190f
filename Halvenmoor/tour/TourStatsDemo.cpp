#include "Halvenmoor/tour/TourStatsDemo.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/FormatDuration.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/tour/TourDrawing.h"
#include "Halvenmoor/ui/Drawing.h"
#include "HalvenmoorCore/model/WeekFigures.h"
#include "HalvenmoorCore/support/Calendar.h"

namespace halvenmoor {

namespace {

constexpr qreal cardWidth = 200;
constexpr qreal figuresWidth = 140;
constexpr qreal statsLeft = (TourStage::stageWidth - cardWidth - 18 - figuresWidth) / 2;

} // namespace

TourStatsDemo::TourStatsDemo(QWidget* parent)
    : TourStage(TourStatsScene::period, TourStatsScene::still, parent) {}

bool TourStatsDemo::looksAlike(double a, double b) const {
    return TourStatsScene::at(a) == TourStatsScene::at(b);
}

double TourStatsDemo::backdropOpacity(double t) const {
    return TourStatsScene::at(t).opacity;
}

void TourStatsDemo::drawBackdrop(QPainter& painter) {
    drawParts(painter, TourStatsScene::at(still()), true);
}

void TourStatsDemo::drawScene(QPainter& painter, double t) {
    const auto frame = TourStatsScene::at(t);
    painter.setOpacity(frame.opacity);
    drawParts(painter, frame, false);
}

// The card, its label, the day letters and the figures' titles hold still;
// the total, the bars and the figures count up.
void TourStatsDemo::drawParts(QPainter& painter, const TourStatsScene::Frame& frame, bool still) {
    const bool rightToLeft = isRightToLeft();
    const auto place = [rightToLeft](const QRectF& rect) {
        return mirrored(rect, TourStage::stageWidth, rightToLeft);
    };
    painter.setRenderHint(QPainter::Antialiasing);

    const QFont labelFont = systemFont(11, QFont::Medium);
    const QString total = formatDuration(frame.weekShown);
    const QFont totalFont = fitted(spaced(systemFont(24), -0.8), total, cardWidth - 28, 0.7);
    const QFont letterFont = systemFont(9);
    const qreal totalHeight = QFontMetricsF(spaced(systemFont(24), -0.8)).height();
    const qreal letterHeight = QFontMetricsF(letterFont).height();
    const qreal cardHeight =
        14 + 22 + 8 + totalHeight + 10 + TourStatsScene::tallestBar + 4 + letterHeight + 14;
    const qreal top = (stageHeight - cardHeight) / 2;

    // The week card.
    const qreal inner = statsLeft + 14;
    const qreal totalTop = top + 14 + 22 + 8;
    if (still) {
        const QRectF card = place(QRectF(statsLeft, top, cardWidth, cardHeight));
        QLinearGradient wash(rightToLeft ? card.topRight() : card.topLeft(),
                             rightToLeft ? card.bottomLeft() : card.bottomRight());
        wash.setColorAt(0, color(PaletteColor::accent, 0.07));
        wash.setColorAt(1, color(PaletteColor::accent, 0.17));
        painter.fillPath(continuousRoundedRect(card, 10), wash);

        const QString thisWeek = localized(QStringLiteral("This week"));
        const qreal labelWidth = 8 + 11 + 5 + textWidth(labelFont, thisWeek) + 8;
        const QRectF label = place(QRectF(inner, top + 14, labelWidth, 22));
        painter.fillPath(continuousRoundedRect(label, 7), color(PaletteColor::contrast, 0.08));
        drawSymbol(painter, QStringLiteral("lightbulb"),
                   place(QRectF(inner + 8, top + 14 + 5.5, 11, 11)).center(), 11, color(PaletteColor::ink));
        drawLine(painter, place(QRectF(inner + 8 + 11 + 5, top + 14, labelWidth - 32 + 1, 22)),
                 leading(rightToLeft) | Qt::AlignVCenter, thisWeek, labelFont, color(PaletteColor::ink));
    } else {
        drawLine(painter, place(QRectF(inner, totalTop, cardWidth - 28, totalHeight)),
                 leading(rightToLeft) | Qt::AlignVCenter, total, totalFont, color(PaletteColor::ink));
    }

    // The bars and the day letters, the locale's first weekday first.
    const auto order = WeekFigures::weekdayOrder(Calendar::current().firstWeekday());
    const qreal barsTop = totalTop + totalHeight + 10;
    const qreal barWidth = (cardWidth - 28 - 6 * 5) / 7;
    const auto& settled = TourStatsScene::at(this->still());
    for (std::size_t i = 0; i < 7; ++i) {
        const qreal x = inner + static_cast<qreal>(i) * (barWidth + 5);
        if (still) {
            drawLine(
                painter, place(QRectF(x, barsTop + TourStatsScene::tallestBar + 4, barWidth, letterHeight)),
                Qt::AlignCenter, veryShortWeekdayName(order[i]), letterFont, color(PaletteColor::inkMuted));
            continue;
        }
        // A bar in place is kept; a growing one is drawn.
        const qreal height = frame.barHeights[i];
        const QRectF bar = place(QRectF(x, barsTop + TourStatsScene::tallestBar - height, barWidth, height));
        const auto drawBar = [&](QPainter& target) {
            target.fillPath(continuousRoundedRect(bar, 4), color(PaletteColor::accent, frame.barOpacity[i]));
        };
        if (height == settled.barHeights[i] && frame.barOpacity[i] == settled.barOpacity[i]) {
            drawKept(painter, QStringLiteral("bar %1").arg(i), bar, drawBar);
        } else {
            drawBar(painter);
        }
    }

    // The streak and the sessions kept.
    const QFont titleFont = systemFont(11);
    const QFont valueFont = monospacedDigitFont(17, QFont::DemiBold);
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    const qreal valueHeight = QFontMetricsF(valueFont).height();
    const qreal figuresLeft = statsLeft + cardWidth + 18;
    const qreal rowHeight = 9 + titleHeight + 2 + valueHeight + 9;
    const auto drawFigure = [&](qreal rowTop, const QString& title, const QString& value, double scale) {
        if (still) {
            painter.fillRect(place(QRectF(figuresLeft, rowTop, figuresWidth, 1)),
                             color(PaletteColor::contrast, 0.08));
            drawLine(painter, place(QRectF(figuresLeft, rowTop + 9, figuresWidth, titleHeight)),
                     leading(rightToLeft) | Qt::AlignVCenter, title, titleFont,
                     color(PaletteColor::inkMuted));
            return;
        }
        const QRectF valueRect =
            place(QRectF(figuresLeft, rowTop + 9 + titleHeight + 2, figuresWidth, valueHeight));
        painter.save();
        // It swells about its leading edge.
        scaleAbout(painter,
                   QPointF(rightToLeft ? valueRect.right() : valueRect.left(), valueRect.center().y()),
                   scale);
        drawKept(painter, QStringLiteral("value ") + value, valueRect, [&](QPainter& piece) {
            drawLine(piece, valueRect, leading(rightToLeft) | Qt::AlignVCenter, value, valueFont,
                     color(PaletteColor::ink));
        });
        painter.restore();
    };
    const qreal figuresTop = top + 18;
    drawFigure(figuresTop, localized(QStringLiteral("Current streak")),
               localized(QStringLiteral("%lld days"), {static_cast<qint64>(frame.streak)}),
               frame.streakScale);
    drawFigure(figuresTop + rowHeight, localized(QStringLiteral("Sessions kept")),
               localized(QStringLiteral("%lld of %lld"),
                         {static_cast<qint64>(frame.kept), static_cast<qint64>(TourStatsScene::sessions)}),
               1);
}

} // namespace halvenmoor
