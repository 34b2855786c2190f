#include "Halvenmoor/tour/TourHomeDemo.h"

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

// A block of Home's list, `appearance` of the way risen into place.
void drawBlockRow(QPainter& painter, qreal top, double appearance, double opacity, const QString& name,
                  const QString& icon, bool locked, bool rightToLeft) {
    if (appearance <= 0) {
        return;
    }
    painter.save();
    painter.setOpacity(opacity * appearance);
    const QRectF row(16, top + (1 - appearance) * 14, TourStage::stageWidth - 32, 44);
    fillWithBorder(painter, row, 6, color(PaletteColor::surface), color(PaletteColor::accent));
    BlockIcon::paint(
        painter, mirrored(QRectF(row.left() + 10, row.top() + 7, 30, 30), TourStage::stageWidth, rightToLeft),
        icon);
    const QFont nameFont = systemFont(12, QFont::Bold);
    const QFont detailFont = systemFont(11);
    const qreal nameHeight = QFontMetricsF(nameFont).height();
    const qreal detailHeight = QFontMetricsF(detailFont).height();
    const qreal textTop = row.top() + (row.height() - nameHeight - 1 - detailHeight) / 2;
    const qreal textLeft = row.left() + 50;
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

} // namespace

TourHomeDemo::TourHomeDemo(QWidget* parent)
    : TourStage(TourHomeScene::period, TourHomeScene::still, parent) {}

bool TourHomeDemo::looksAlike(double a, double b) const {
    return TourHomeScene::at(a) == TourHomeScene::at(b);
}

void TourHomeDemo::drawScene(QPainter& painter, double t) {
    const auto frame = TourHomeScene::at(t);
    const bool rightToLeft = isRightToLeft();

    // The status header: the shield, idle then active, swelling once.
    const QRectF shield = mirrored(QRectF(16, 16, 56, 56), TourStage::stageWidth, rightToLeft);
    painter.save();
    scaleAbout(painter, shield.center(), frame.swell);
    painter.setOpacity(frame.opacity * (1 - frame.focus));
    drawShield(painter, shield.topLeft(), 56, false);
    painter.setOpacity(frame.opacity * frame.focus);
    drawShield(painter, shield.topLeft(), 56, true);
    painter.restore();

    const qreal textLeft = 16 + 56 + 16;
    const qreal textWidth = TourStage::stageWidth - 16 - textLeft;
    const QFont caption = spaced(systemFont(10, QFont::Medium), 1);
    const QString idle = localized(QStringLiteral("IDLE"));
    const QString focus = localized(QStringLiteral("FOCUS ACTIVE"));
    const QFont stateFont = spaced(systemFont(24, QFont::ExtraBold), -0.5);
    const QFont idleFont = fitted(stateFont, idle, textWidth, 0.6);
    const QFont focusFont = fitted(stateFont, focus, textWidth, 0.6);
    const qreal captionHeight = QFontMetricsF(caption).height();
    const qreal stateHeight = QFontMetricsF(stateFont).height();
    const qreal top = 16 + (56 - captionHeight - 2 - stateHeight) / 2;
    painter.save();
    painter.setOpacity(frame.opacity);
    drawLine(painter,
             mirrored(QRectF(textLeft, top, textWidth, captionHeight), TourStage::stageWidth, rightToLeft),
             leading(rightToLeft) | Qt::AlignVCenter, localized(QStringLiteral("CURRENT STATUS")), caption,
             color(PaletteColor::inkMuted));
    const QRectF state = mirrored(QRectF(textLeft, top + captionHeight + 2, textWidth, stateHeight),
                                  TourStage::stageWidth, rightToLeft);
    painter.setOpacity(frame.opacity * (1 - frame.focus));
    drawLine(painter, state, leading(rightToLeft) | Qt::AlignVCenter, idle, idleFont,
             color(PaletteColor::ink));
    painter.setOpacity(frame.opacity * frame.focus);
    drawLine(painter, state, leading(rightToLeft) | Qt::AlignVCenter, focus, focusFont,
             color(PaletteColor::ink));
    painter.restore();

    drawBlockRow(painter, 82, frame.noSocial, frame.opacity, localized(QStringLiteral("No Social")),
                 QStringLiteral("block-nosocial"), true, rightToLeft);
    drawBlockRow(painter, 136, frame.deepWork, frame.opacity, localized(QStringLiteral("Deep Work")),
                 QStringLiteral("block-deepwork"), false, rightToLeft);
}

} // namespace halvenmoor
