/*
 * Paints the status header and two block rows as they stand at scene time t. TourHomeScene::at(t)
 * works out everything that moves, so nothing is carried from one frame to the next and any t can
 * be drawn on its own. The caption is split off into drawBackdrop, which takes no time, and its
 * fade comes from backdropOpacity. drawBackdrop and drawScene both measure from statusTextArea,
 * which keeps the caption and the state line together. Places are worked out left to right, then
 * passed once through mirrored().
 */
#include "Halvenmoor/tour/TourHomeDemo.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/tour/TourDrawing.h"
#include "Halvenmoor/ui/BlockIcon.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

namespace {

// A block of Home's list in its place.
void drawBlockRow(QPainter& painter, qreal top, const QString& name, const QString& icon, bool locked,
                  bool rightToLeft) {
    painter.save();
    const QRectF row(16, top, TourStage::stageWidth - 32, 44);
    // The row is as far from one edge of the stage as from the other, so it is used unmirrored;
    // only what stands inside it is mirrored.
    fillWithBorder(painter, row, 6, color(PaletteColor::surface), color(PaletteColor::accent));
    BlockIcon::paint(
        painter, mirrored(QRectF(row.left() + 10, row.top() + 7, 30, 30), TourStage::stageWidth, rightToLeft),
        icon);
    const QFont nameFont = systemFont(12, QFont::Bold);
    const QFont detailFont = systemFont(11);
    const qreal nameHeight = QFontMetricsF(nameFont).height();
    const qreal detailHeight = QFontMetricsF(detailFont).height();
    // Centres the two lines and the 1 point between them as one group: with heights of 15 and 13
    // they take 29 of the 44, which leaves 7.5 above and below.
    const qreal textTop = row.top() + (row.height() - nameHeight - 1 - detailHeight) / 2;
    // 50 is the 10 inset, the 30 icon and a gap of 10.
    const qreal textLeft = row.left() + 50;
    // A locked row gives up 22 more, the 12 of the lock and 10 before it, so that a long name is
    // elided short of the lock. Inside this function the name hides the textWidth() of
    // TourDrawing.h.
    const qreal textWidth = row.right() - 10 - (locked ? 22 : 0) - textLeft;
    drawLine(painter,
             mirrored(QRectF(textLeft, textTop, textWidth, nameHeight), TourStage::stageWidth, rightToLeft),
             leading(rightToLeft) | Qt::AlignVCenter, name, nameFont, color(PaletteColor::ink));
    drawLine(painter,
             mirrored(QRectF(textLeft, textTop + nameHeight + 1, textWidth, detailHeight),
                      TourStage::stageWidth, rightToLeft),
             leading(rightToLeft) | Qt::AlignVCenter, localized(QStringLiteral("Blocked at all times")),
             detailFont, color(PaletteColor::inkMuted));
    if (locked) {
        const QRectF lock = mirrored(QRectF(row.right() - 10 - 12, row.center().y() - 6, 12, 12),
                                     TourStage::stageWidth, rightToLeft);
        drawSymbol(painter, QStringLiteral("lock"), lock.center(), 12, color(PaletteColor::accent));
    }
    painter.restore();
}

// Where the status's caption and state stand, left to right.
QRectF statusTextArea() {
    // The stage's margin, the shield's width and the gap after it, 88 in all; it has to follow the
    // shield's place in drawScene.
    const qreal left = 16 + 56 + 16;
    const qreal captionHeight = QFontMetricsF(spaced(systemFont(10, QFont::Medium), 1)).height();
    const qreal stateHeight = QFontMetricsF(spaced(systemFont(24, QFont::ExtraBold), -0.5)).height();
    const qreal height = captionHeight + 2 + stateHeight;
    // Centred on the 56 high shield: a height of 46 starts at 16 + 5 = 21. The width stops 16
    // short of the stage's far edge.
    return {left, 16 + (56 - height) / 2, TourStage::stageWidth - 16 - left, height};
}

} // namespace

TourHomeDemo::TourHomeDemo(QWidget* parent)
    : TourStage(TourHomeScene::period, TourHomeScene::still, parent) {}

bool TourHomeDemo::looksAlike(double a, double b) const {
    // Compares whole frames, not times, so two moments of a pause count as alike.
    return TourHomeScene::at(a) == TourHomeScene::at(b);
}

double TourHomeDemo::backdropOpacity(double t) const {
    // The same factor drawScene puts into its own opacities, so the caption fades together with
    // the rest.
    return TourHomeScene::at(t).opacity;
}

// The caption over the status holds still.
void TourHomeDemo::drawBackdrop(QPainter& painter) {
    const bool rightToLeft = isRightToLeft();
    // This font also stands in statusTextArea and drawScene, where its height places the state
    // line; changed in one place only, the lines would drift apart.
    const QFont caption = spaced(systemFont(10, QFont::Medium), 1);
    const QRectF area = statusTextArea();
    drawLine(painter,
             mirrored(QRectF(area.left(), area.top(), area.width(), QFontMetricsF(caption).height()),
                      TourStage::stageWidth, rightToLeft),
             leading(rightToLeft) | Qt::AlignVCenter, localized(QStringLiteral("CURRENT STATUS")), caption,
             color(PaletteColor::inkMuted));
}

void TourHomeDemo::drawScene(QPainter& painter, double t) {
    const auto frame = TourHomeScene::at(t);
    const bool rightToLeft = isRightToLeft();

    // The status header: the shield, idle then active, swelling once.
    const QRectF shield = mirrored(QRectF(16, 16, 56, 56), TourStage::stageWidth, rightToLeft);
    // Room for the active shield's glow.
    const QRectF shieldArea = shield.adjusted(-24, -24, 24, 24);
    painter.save();
    // Scaled about its own centre, the shield swells without moving; the save around it keeps the
    // scale off the text and rows.
    scaleAbout(painter, shield.center(), frame.swell);
    // A cross-fade whose shares add up to 1: at a focus of 0.25 the idle shield has 0.75 and the
    // active one 0.25, drawn over it. At either end the one with no share is skipped.
    for (const bool active : {false, true}) {
        const double shown = active ? frame.focus : 1 - frame.focus;
        if (shown > 0) {
            // setOpacity replaces the painter's opacity instead of multiplying it, so the scene's
            // own fade has to be in each product.
            painter.setOpacity(frame.opacity * shown);
            drawKept(painter, active ? QStringLiteral("shield active") : QStringLiteral("shield"), shieldArea,
                     [&](QPainter& piece) { drawShield(piece, shield.topLeft(), 56, active); });
        }
    }
    painter.restore();

    // The state under the caption, idle then focus.
    const QRectF area = statusTextArea();
    const QFont caption = spaced(systemFont(10, QFont::Medium), 1);
    const QFont stateFont = spaced(systemFont(24, QFont::ExtraBold), -0.5);
    const qreal captionHeight = QFontMetricsF(caption).height();
    const QRectF state = mirrored(
        QRectF(area.left(), area.top() + captionHeight + 2, area.width(), QFontMetricsF(stateFont).height()),
        TourStage::stageWidth, rightToLeft);
    // The same cross-fade as the shield's, from the same focus value, so words and shield turn
    // together.
    for (const bool focus : {false, true}) {
        const double shown = focus ? frame.focus : 1 - frame.focus;
        if (shown > 0) {
            const QString text = localized(focus ? QStringLiteral("FOCUS ACTIVE") : QStringLiteral("IDLE"));
            painter.setOpacity(frame.opacity * shown);
            drawKept(painter, focus ? QStringLiteral("focus") : QStringLiteral("idle"), state,
                     [&](QPainter& piece) {
                         // Each text is fitted by itself, down to 0.6 of the font's size, so a
                         // long translation shrinks without shrinking the other.
                         drawLine(piece, state, leading(rightToLeft) | Qt::AlignVCenter, text,
                                  fitted(stateFont, text, area.width(), 0.6), color(PaletteColor::ink));
                     });
        }
    }
    // The loop above sets the opacity outside any save, so it is put back by hand.
    painter.setOpacity(1);

    // The blocks, rising into place a whole pixel at a time as one picture.
    const auto row = [&](qreal top, double appearance, const QString& name, const QString& icon,
                         bool locked) {
        if (appearance <= 0) {
            return;
        }
        painter.save();
        // Starts 14 lower and ends in place: an appearance of 0.5 gives 7, 0.9 gives 1.4 and so 1.
        // Only the painter moves; the row's own rectangle stays the same throughout the rise.
        painter.translate(0, std::round((1 - appearance) * 14));
        painter.setOpacity(frame.opacity * appearance);
        // The icon doubles as the piece's name, and it differs between the two rows.
        drawKept(painter, icon, QRectF(16, top, TourStage::stageWidth - 32, 44),
                 [&](QPainter& piece) { drawBlockRow(piece, top, name, icon, locked, rightToLeft); });
        painter.restore();
    };
    // The tops leave 10 between neighbours: the shield ends at 72, this row runs from 82 to 126
    // and the next starts at 136.
    row(82, frame.noSocial, localized(QStringLiteral("No Social")), QStringLiteral("block-nosocial"), true);
    row(136, frame.deepWork, localized(QStringLiteral("Deep Work")), QStringLiteral("block-deepwork"), false);
}

} // namespace halvenmoor
