#include "Halvenmoor/tour/TourSessionDemo.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/text/FormatClock.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/text/TierName.h"
#include "Halvenmoor/tour/TourDrawing.h"

namespace halvenmoor {

namespace {

constexpr qreal ring = 124;
constexpr qreal descriptionWidth = 190;
constexpr qreal descriptionHeight = 44;

// The ring's arc in sixteenths of a degree, clockwise from the top.
int arcSpan(double fraction) {
    return -static_cast<int>(fraction * 360 * 16);
}

} // namespace

TourSessionDemo::TourSessionDemo(TourSessionScene scene, QWidget* parent)
    : TourStage(TourSessionScene::period, TourSessionScene::still, parent), scene_(scene) {}

bool TourSessionDemo::looksAlike(double a, double b) const {
    // The countdown moves on every frame, but it shows whole seconds and its
    // arc is drawn in sixteenths of a degree.
    auto first = scene_.at(a);
    auto second = scene_.at(b);
    if ((first.fraction > 0) != (second.fraction > 0) ||
        arcSpan(first.fraction) != arcSpan(second.fraction) ||
        formatClock(first.remaining) != formatClock(second.remaining)) {
        return false;
    }
    first.fraction = second.fraction;
    first.remaining = second.remaining;
    return first == second;
}

const TourSessionDemo::Layout& TourSessionDemo::layout() const {
    const bool arabic = AppLanguage::shared().isArabic();
    if (!layout_ || layout_->arabic != arabic || layout_->rightToLeft != isRightToLeft()) {
        Layout layout;
        layout.arabic = arabic;
        layout.rightToLeft = isRightToLeft();
        layout.gentle = localized(QStringLiteral("Gentle"));
        layout.firm = localized(QStringLiteral("Firm"));
        layout.gentleSize = pillSize(layout.gentle);
        layout.firmSize = pillSize(layout.firm);
        const qreal columnWidth =
            std::max(descriptionWidth, layout.gentleSize.width() + 8 + layout.firmSize.width());
        layout.left = (TourStage::stageWidth - (ring + 26 + columnWidth)) / 2;
        layout.ringRect = mirrored(QRectF(layout.left, (stageHeight - ring) / 2, ring, ring),
                                   TourStage::stageWidth, layout.rightToLeft);
        layout.clockFont = monospacedFont(24, QFont::Medium);
        layout.captionFont = systemFont(10, QFont::Medium);
        layout.clockHeight = QFontMetricsF(layout.clockFont).height();
        layout.captionHeight = QFontMetricsF(layout.captionFont).height();
        layout_ = layout;
    }
    return *layout_;
}

QRect TourSessionDemo::changedArea(double a, double b) const {
    // Once the pointer has gone, only the ring and its countdown move.
    auto first = scene_.at(a);
    const auto second = scene_.at(b);
    first.fraction = second.fraction;
    first.remaining = second.remaining;
    if (first == second && second.fraction > 0) {
        return ringRect().adjusted(-2, -2, 2, 2).toAlignedRect();
    }
    return rect();
}

double TourSessionDemo::frameGap(double shown) const {
    // While only the countdown runs, its arc's end moves about 17 pixels a
    // second and its seconds run faster than anyone reads them: fifteen
    // frames a second move it about a pixel each.
    const auto frame = scene_.at(shown);
    const bool countingAlone = frame.fraction > 0 && frame.pointer.visible == 0 && frame.firmScale == 1 &&
                               frame.opacity == 1 && shown >= scene_.begin + 0.5;
    return countingAlone ? 0.066 : 0;
}

double TourSessionDemo::backdropOpacity(double t) const {
    return scene_.at(t).opacity;
}

// The ring's track holds still.
void TourSessionDemo::drawBackdrop(QPainter& painter) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color(PaletteColor::line), 6, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ringRect().adjusted(3, 3, -3, -3));
}

void TourSessionDemo::drawScene(QPainter& painter, double t) {
    const auto frame = scene_.at(t);
    const bool rightToLeft = isRightToLeft();
    const auto place = [rightToLeft](const QRectF& rect) {
        return mirrored(rect, TourStage::stageWidth, rightToLeft);
    };
    const Tier tier = frame.firm ? Tier::firm : Tier::gentle;
    painter.setOpacity(frame.opacity);

    const Layout& layout = this->layout();
    const QString& gentle = layout.gentle;
    const QString& firm = layout.firm;
    const QSizeF gentleSize = layout.gentleSize;
    const QSizeF firmSize = layout.firmSize;
    const qreal left = layout.left;

    // The ring, left to right in every language: the arc grows clockwise
    // from the top over the track.
    const QRectF ringRect = this->ringRect();
    const QRectF circle = ringRect.adjusted(3, 3, -3, -3);
    painter.setRenderHint(QPainter::Antialiasing);
    if (frame.fraction > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color(PaletteColor::accent), 6, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(circle, 90 * 16, arcSpan(frame.fraction));
    }
    const QFont& captionFont = layout.captionFont;
    const qreal clockHeight = layout.clockHeight;
    const qreal captionHeight = layout.captionHeight;
    const qreal textTop = ringRect.center().y() - (clockHeight + 2 + captionHeight) / 2;
    // The countdown changes seventy times a second but is made of few
    // characters of a font whose characters are all as wide: each is kept
    // at its place, and a frame lays down five small images instead of
    // shaping and drawing the text.
    const QString clock = formatClock(frame.remaining);
    const QFontMetricsF clockMetrics(layout.clockFont);
    qreal x = ringRect.left() + (ring - clockMetrics.horizontalAdvance(clock)) / 2;
    for (qsizetype i = 0; i < clock.size(); ++i) {
        const QString character(clock[i]);
        const QRectF place(x, textTop, clockMetrics.horizontalAdvance(character), clockHeight);
        drawKept(painter, QStringLiteral("clock %1 %2").arg(i).arg(character), place, [&](QPainter& piece) {
            piece.setLayoutDirection(Qt::LeftToRight);
            piece.setFont(layout.clockFont);
            piece.setPen(color(PaletteColor::ink));
            piece.drawText(
                place,
                static_cast<int>(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                character);
        });
        x += place.width();
    }
    const QRectF caption(ringRect.left() + 12, textTop + clockHeight + 2, ring - 24, captionHeight);
    drawKept(painter, QStringLiteral("caption %1").arg(frame.firm), caption, [&](QPainter& piece) {
        drawLine(piece, caption, Qt::AlignCenter, tierName(tier), captionFont, color(PaletteColor::inkMuted));
    });

    // The tiers and the chosen one's rule.
    const qreal columnLeft = left + ring + 26;
    const qreal columnTop = (stageHeight - (28 + 12 + descriptionHeight)) / 2;
    const QRectF description = place(QRectF(columnLeft, columnTop + 40, descriptionWidth, descriptionHeight));
    drawKept(painter, QStringLiteral("description %1").arg(frame.firm), description, [&](QPainter& piece) {
        drawWrapped(piece, description, tierDescription(tier), systemFont(11), color(PaletteColor::inkMuted),
                    0, 3, 0.8, rightToLeft);
    });
    const QRectF gentlePill = place(QRectF(QPointF(columnLeft, columnTop), gentleSize));
    drawKept(painter, QStringLiteral("gentle %1").arg(!frame.firm), gentlePill,
             [&](QPainter& piece) { drawPill(piece, gentlePill, gentle, !frame.firm); });
    const QRectF firmPill = place(QRectF(QPointF(columnLeft + gentleSize.width() + 8, columnTop), firmSize));
    painter.save();
    scaleAbout(painter, firmPill.center(), frame.firmScale);
    drawKept(painter, QStringLiteral("firm %1").arg(frame.firm), firmPill,
             [&](QPainter& piece) { drawPill(piece, firmPill, firm, frame.firm); });
    painter.restore();
    drawPointer(
        painter, firmPill.center(),
        placePointer(frame.pointer, TourSessionScene::pointerFrom, TourSessionScene::pointerAt, rightToLeft));
}

} // namespace halvenmoor
