/*
 * Paints one block row with its switch, lock label, added website, falling badge and pointer, as
 * scene_.at(t) gives them for a moment. drawScene first measures the texts, since their heights
 * set the row's height and their widths set how much room the name gets. It then paints from back
 * to front: row, chip, switch and label, badge, pointer. The frame's opacity and shake are set
 * once near the top and hold for everything after them.
 */
#include "Halvenmoor/tour/TourLockDemo.h"

#include <algorithm>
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

namespace {} // namespace

// The base class gets the scene type's shared period and still, whichever moments the given scene
// holds.
TourLockDemo::TourLockDemo(TourLockScene scene, QWidget* parent)
    : TourStage(TourLockScene::period, TourLockScene::still, parent), scene_(scene) {}

bool TourLockDemo::looksAlike(double a, double b) const {
    // Asks this demo's own scene_, since other moments make other frames at the same time.
    return scene_.at(a) == scene_.at(b);
}

void TourLockDemo::drawScene(QPainter& painter, double t) {
    const auto frame = scene_.at(t);
    const bool rightToLeft = isRightToLeft();
    // Mirrors a left-to-right place for the current layout. It must be applied just once, as a
    // second pass would bring the rectangle back to where it began; what is measured from a placed
    // rectangle is not placed again.
    const auto place = [rightToLeft](const QRectF& rect) {
        return mirrored(rect, TourStage::stageWidth, rightToLeft);
    };

    const QFont nameFont = systemFont(14, QFont::Bold);
    const QFont sitesFont = systemFont(11);
    const QFont onFont = systemFont(12);
    const QFont labelFont = systemFont(12, QFont::DemiBold);
    const QFont chipFont = systemFont(11, QFont::Medium);
    const qreal nameHeight = QFontMetricsF(nameFont).height();
    const qreal sitesHeight = QFontMetricsF(sitesFont).height();
    // The last 4 and 20 are the gap and height of the chip. They are counted even while it is
    // hidden, so the row doesn't grow when the chip appears.
    const qreal textHeight = nameHeight + 4 + sitesHeight + 4 + 20;
    const QString on = localized(QStringLiteral("On"));
    const QString label = localized(frame.locked ? QStringLiteral("Locked") : QStringLiteral("Unlocked"));
    // The switch is 35 wide with 6 before its word; the label below has a 12 symbol and a gap of
    // 4.
    const qreal switchRowWidth = 35 + 6 + textWidth(onFont, on);
    const qreal labelWidth = 12 + 4 + textWidth(labelFont, label);
    // The wider of the two lines sets the column: with 60 and 72 the name and sites must end 72 +
    // 8 before the row's inner edge.
    const qreal trailingWidth = std::max(switchRowWidth, labelWidth);

    const qreal rowHeight = 16 + textHeight + 16;
    const QRectF row(25, (stageHeight - rowHeight) / 2, 350, rowHeight);
    const qreal inner = row.top() + 16;
    const qreal right = row.right() - 16;

    // Neither this opacity nor the shift below is saved here, so both reach down to the pointer;
    // the chip and the badge change them only between their own save and restore.
    painter.setOpacity(frame.opacity);
    // The refused switch shakes the row a whole pixel at a time.
    painter.translate(std::round(frame.shake), 0);
    // The row's inset, the 38 icon and a gap of 12 put the text at 25 + 66 = 91.
    const qreal textLeft = row.left() + 16 + 38 + 12;
    const qreal textWidthLeft = right - trailingWidth - 8 - textLeft;
    // The piece's name carries the locked state because the border's colour depends on it.
    drawKept(painter, QStringLiteral("row %1").arg(frame.locked), row, [&](QPainter& piece) {
        fillWithBorder(piece, row, 6, color(PaletteColor::surface),
                       color(frame.locked ? PaletteColor::accent : PaletteColor::line));
        BlockIcon::paint(piece, place(QRectF(row.left() + 16, inner + (textHeight - 38) / 2, 38, 38)),
                         QStringLiteral("block-nosocial"));
        // The name, its websites and the one just added.
        drawLine(piece, place(QRectF(textLeft, inner, textWidthLeft, nameHeight)),
                 leading(rightToLeft) | Qt::AlignVCenter, localized(QStringLiteral("No Social")), nameFont,
                 color(PaletteColor::accent));
        // Each site is isolated, so that in right-to-left text the Latin names and the dot between
        // them keep their order.
        const QString sites = bidiIsolated(QString::fromLatin1(TourLockScene::socialSite)) +
                              QStringLiteral(" · ") +
                              bidiIsolated(QString::fromLatin1(TourLockScene::videoSite));
        drawLine(piece, place(QRectF(textLeft, inner + nameHeight + 4, textWidthLeft, sitesHeight)),
                 leading(rightToLeft) | Qt::AlignVCenter, sites, sitesFont, color(PaletteColor::inkMuted));
    });
    if (frame.chipOpacity > 0) {
        const QString forum = QString::fromLatin1(TourLockScene::forumSite);
        // Padding, plus sign, gap and padding come to 29 around the text: a text 60 wide makes a
        // chip of 89.
        const qreal chipWidth = 8 + 9 + 4 + textWidth(chipFont, forum) + 8;
        const QRectF chip = place(QRectF(textLeft, inner + nameHeight + 4 + sitesHeight + 4, chipWidth, 20));
        painter.save();
        // The chip grows from its middle, wherever mirroring has put it.
        scaleAbout(painter, chip.center(), frame.chipScale);
        painter.setOpacity(frame.opacity * frame.chipOpacity);
        drawKept(painter, QStringLiteral("chip"), chip, [&](QPainter& piece) {
            piece.fillPath(capsule(chip), color(PaletteColor::success, 0.14));
            // Laid out left to right in every language.
            drawSymbol(piece, QStringLiteral("plus"), QPointF(chip.left() + 8 + 4.5, chip.center().y()), 9,
                       color(PaletteColor::success));
            piece.setLayoutDirection(Qt::LeftToRight);
            // The text starts 21 in, after padding, plus and gap. Its room is the measured width
            // and 1 point to spare, so a rounding difference doesn't elide it.
            drawLine(piece, QRectF(chip.left() + 8 + 9 + 4, chip.top(), chipWidth - 29 + 1, 20),
                     Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, forum, chipFont,
                     color(PaletteColor::success));
        });
        painter.restore();
    }

    // The switch with "On", and the lock's state below it.
    const qreal trailingTop = inner + (textHeight - 44) / 2;
    // The column is 44 high, 20 for the switch, a gap of 8 and 16 for the label, and is centred on
    // the height of the texts.
    const QRectF switchRow = place(QRectF(right - switchRowWidth, trailingTop, switchRowWidth, 20));
    // Placed as a rectangle first, so the centre is right in either direction; the badge and the
    // pointer are also set from it.
    const QPointF switchCentre = place(QRectF(right - switchRowWidth, trailingTop, 35, 20)).center();
    drawSwitch(painter, switchCentre, frame.switchOn, 20, rightToLeft);
    // The word is aligned to the trailing end of the whole switch row, which leaves the 35 and 6
    // before it to the switch.
    drawKept(painter, QStringLiteral("on"), switchRow, [&](QPainter& piece) {
        drawLine(piece, switchRow, trailing(rightToLeft) | Qt::AlignVCenter, on, onFont,
                 color(PaletteColor::ink));
    });
    const QColor labelColor = color(frame.locked ? PaletteColor::accent : PaletteColor::inkMuted);
    const QRectF labelRow = place(QRectF(right - labelWidth, trailingTop + 28, labelWidth, 16));
    // Two points down centres the 12 high symbol in the 16 high label.
    const QRectF symbol = place(QRectF(right - labelWidth, trailingTop + 28 + 2, 12, 12));
    drawKept(painter, QStringLiteral("label %1").arg(frame.locked), labelRow, [&](QPainter& piece) {
        drawSymbol(piece, frame.locked ? QStringLiteral("lock.fill") : QStringLiteral("lock.open"),
                   symbol.center(), 12, labelColor);
        drawLine(piece, labelRow, trailing(rightToLeft) | Qt::AlignVCenter, label, labelFont, labelColor);
    });

    // The falling lock, over the switch.
    if (frame.badgeOpacity > 0) {
        painter.save();
        painter.translate(0, frame.badgeShift);
        // Scaling after the shift leaves the fall at its full length: a shift of -20 at a scale of
        // 1.5 stays -20, where the other order would make it -30.
        scaleAbout(painter, switchCentre, frame.badgeScale);
        painter.setOpacity(frame.opacity * frame.badgeOpacity);
        const QRectF badge(switchCentre.x() - 17, switchCentre.y() - 17, 34, 34);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(PaletteColor::raised));
        painter.drawEllipse(badge);
        painter.setPen(QPen(color(PaletteColor::accent, 0.5), 1));
        painter.setBrush(Qt::NoBrush);
        // Half a point in on each side, the 1 point line lies wholly inside the disc's edge.
        painter.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
        drawSymbol(painter, frame.locked ? QStringLiteral("lock.fill") : QStringLiteral("lock.open.fill"),
                   badge.center(), 20, color(PaletteColor::accent));
        painter.restore();
    }
    // Drawn last to lie over the badge, and still under the shake, so it moves with the row it
    // presses.
    drawPointer(
        painter, switchCentre,
        placePointer(frame.pointer, TourLockScene::pointerFrom, TourLockScene::pointerAt, rightToLeft));
}

} // namespace halvenmoor
