/*
 * Paints a two-row browser list in which the second row goes from a button to a connected label,
 * while a closing warning counts down underneath. drawBackdrop paints what holds still and
 * drawScene what changes on top of it, both from the same layout constants, so the moving parts
 * land in the gaps the backdrop leaves. The state of a moment comes from scene_.at(t), which the
 * drawing, the comparison of two moments and the backdrop's opacity share. Positions are worked
 * out left to right and passed through mirrored for right-to-left languages.
 */
#include "Halvenmoor/tour/TourBrowserDemo.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/tour/TourDrawing.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

namespace {

constexpr qreal side = 22; // the column's padding on either side
constexpr qreal browserRowHeight = 44;
// Two rows and the 1-point separator between them: 2 × 44 + 1 = 89.
constexpr qreal listHeight = 2 * browserRowHeight + 1;
constexpr qreal warningHeight = 36;
// Centres the list, a gap of 10 and the warning as one block, 89 + 10 + 36 = 135 high. The
// warning's place is kept free even while it isn't shown, so the list doesn't jump.
constexpr qreal top = (TourStage::stageHeight - listHeight - 10 - warningHeight) / 2;

// A browser's status dot, amber turning green.
void drawBrowserDot(QPainter& painter, qreal rowTop, double dot, double dotScale, bool rightToLeft) {
    // Eight points across and centred in the row: 22 - 4 = 18 below the row's top.
    const QRectF dotRect = mirrored(QRectF(side + 14, rowTop + browserRowHeight / 2 - 4, 8, 8),
                                    TourStage::stageWidth, rightToLeft);
    painter.save();
    scaleAbout(painter, dotRect.center(), dotScale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(PaletteColor::warning));
    painter.drawEllipse(dotRect);
    // The green goes over the full amber with `dot` as its opacity, so 0 leaves the amber and
    // values between blend the two. The clamp keeps an overshooting value a valid opacity.
    painter.setBrush(color(PaletteColor::success, clamp01(dot)));
    painter.drawEllipse(dotRect);
    painter.restore();
}

// A browser's name, after its dot.
void drawBrowserName(QPainter& painter, qreal rowTop, const QString& name, bool rightToLeft) {
    // The name starts at 22 + 14 + 8 + 12 = 56, past the dot and a gap. A name wider than 160 is
    // elided by drawLine.
    drawLine(painter,
             mirrored(QRectF(side + 14 + 8 + 12, rowTop, 160, browserRowHeight), TourStage::stageWidth,
                      rightToLeft),
             leading(rightToLeft) | Qt::AlignVCenter, name, systemFont(13, QFont::Medium),
             color(PaletteColor::ink));
}

// "Connected" at the trailing end of a row.
void drawConnected(QPainter& painter, qreal rowTop, bool rightToLeft) {
    // The box ends 14 inside the list's trailing edge, where the button ends too, so the label
    // takes the button's place.
    drawLine(painter,
             mirrored(QRectF(TourStage::stageWidth - side - 14 - 150, rowTop, 150, browserRowHeight),
                      TourStage::stageWidth, rightToLeft),
             trailing(rightToLeft) | Qt::AlignVCenter, localized(QStringLiteral("Connected")), systemFont(12),
             color(PaletteColor::inkMuted));
}

} // namespace

const TourBrowserDemo::Browsers& TourBrowserDemo::browsers() {
    // Built on the first call and kept, so the returned reference stays valid. The list and the
    // warning both take their names from here.
    static const Browsers shown{{"org.chromium.Chromium", "Chromium"},
                                {"com.google.Chrome", "Chrome"},
                                {"org.mozilla.firefox", "Firefox"}};
    return shown;
}

TourBrowserDemo::TourBrowserDemo(TourBrowserScene scene, QWidget* parent)
    : TourStage(TourBrowserScene::period, TourBrowserScene::still, parent), scene_(scene) {}

bool TourBrowserDemo::looksAlike(double a, double b) const {
    return scene_.at(a) == scene_.at(b);
}

double TourBrowserDemo::backdropOpacity(double t) const {
    // The backdrop is painted apart from drawScene, so it needs the same opacity to fade together
    // with it.
    return scene_.at(t).opacity;
}

// The list, its connected browser and the second browser's name hold still.
void TourBrowserDemo::drawBackdrop(QPainter& painter) {
    const bool rightToLeft = isRightToLeft();
    // The same margin on both sides, so this rectangle needs no mirroring.
    const QRectF list(side, top, TourStage::stageWidth - 2 * side, listHeight);
    fillWithBorder(painter, list, 12, color(PaletteColor::contrast, 0.035),
                   color(PaletteColor::contrast, 0.07));
    drawBrowserDot(painter, top, 1, 1, rightToLeft);
    drawBrowserName(painter, top, QString::fromStdString(browsers().connected.name), rightToLeft);
    drawConnected(painter, top, rightToLeft);
    // The separator starts 14 in, level with the dots, and runs to the list's trailing edge. It
    // takes one point, which is why the second row begins at browserRowHeight + 1.
    painter.fillRect(mirrored(QRectF(side + 14, top + browserRowHeight, list.width() - 14, 1),
                              TourStage::stageWidth, rightToLeft),
                     color(PaletteColor::contrast, 0.06));
    // Just the name: this row's dot and its trailing end change with time and belong to drawScene.
    drawBrowserName(painter, top + browserRowHeight + 1, QString::fromStdString(browsers().clicked.name),
                    rightToLeft);
}

void TourBrowserDemo::drawScene(QPainter& painter, double t) {
    const auto frame = scene_.at(t);
    const bool rightToLeft = isRightToLeft();
    // setOpacity replaces the painter's opacity instead of multiplying it. Each later call
    // therefore multiplies by frame.opacity itself, or its part would ignore the scene's fade.
    painter.setOpacity(frame.opacity);

    // The warning, under the list, rising 8 points into place a whole pixel
    // at a time.
    if (frame.warning > 0) {
        painter.save();
        painter.setOpacity(frame.opacity * frame.warning);
        // At a warning of 0.5 the offset is round(0.5 × 8) = 4, and at 1 it is 0.
        painter.translate(0, std::round((1 - frame.warning) * 8));
        const QRectF warning(side, top + listHeight + 10, TourStage::stageWidth - 2 * side, warningHeight);
        // The seconds left are part of the key because the text inside changes with them.
        drawKept(painter, QStringLiteral("warning %1").arg(frame.secondsLeft), warning, [&](QPainter& piece) {
            piece.fillPath(continuousRoundedRect(warning, 10), color(PaletteColor::warningWash));
            const QRectF sign = mirrored(QRectF(warning.left() + 12, warning.center().y() - 6, 12, 12),
                                         TourStage::stageWidth, rightToLeft);
            drawSymbol(piece, QStringLiteral("exclamationmark.triangle.fill"), sign.center(), 12,
                       color(PaletteColor::warning));
            const QString text = localized(
                QStringLiteral("%@ closes in %lld seconds"),
                {QString::fromStdString(browsers().closed.name), static_cast<qint64>(frame.secondsLeft)});
            // What remains after 12 of padding, the 12-point sign, a gap of 10 and 12 at the end.
            // The first three add up to the 34 at which the text starts.
            const qreal textWidth = warning.width() - 12 - 12 - 10 - 12;
            // A long translation first shrinks, down to a scale of about 0.8, and is elided if it
            // is still too wide. Digits of one width keep the text steady during the countdown.
            drawLine(piece,
                     mirrored(QRectF(warning.left() + 34, warning.top(), textWidth, warningHeight),
                              TourStage::stageWidth, rightToLeft),
                     leading(rightToLeft) | Qt::AlignVCenter, text,
                     fitted(monospacedDigitFont(12, QFont::DemiBold), text, textWidth, 0.8),
                     color(PaletteColor::ink));
        });
        painter.restore();
    }

    // The second browser's dot, over the list.
    const qreal chromeTop = top + browserRowHeight + 1;
    drawBrowserDot(painter, chromeTop, frame.chromeDot, frame.chromeDotScale, rightToLeft);

    if (frame.connected) {
        painter.save();
        // Fades in over the 0.25 s after the connection: 0.125 s after it, the label is at half
        // the scene's opacity.
        painter.setOpacity(frame.opacity * clamp01((t - scene_.connected) / 0.25));
        drawKept(painter, QStringLiteral("connected"),
                 QRectF(0, chromeTop, TourStage::stageWidth, browserRowHeight),
                 [&](QPainter& piece) { drawConnected(piece, chromeTop, rightToLeft); });
        painter.restore();
        // The label has replaced the button, so neither the button nor the pointer is drawn from
        // here on.
        return;
    }
    // Chrome's button, and the pointer that clicks it.
    const QString title = localized(frame.asking ? QStringLiteral("Asking…") : QStringLiteral("Connect"));
    const QFont font = systemFont(12, QFont::DemiBold);
    // The title's width and 14 on either side. The trailing edge stays put, so a change of title
    // moves the leading edge and the centre.
    const qreal buttonWidth = textWidth(font, title) + 28;
    const QRectF button = mirrored(QRectF(TourStage::stageWidth - side - 14 - buttonWidth,
                                          chromeTop + (browserRowHeight - 26) / 2, buttonWidth, 26),
                                   TourStage::stageWidth, rightToLeft);
    painter.save();
    // Scaled about its own centre, and undone by the restore below, so the pointer drawn
    // afterwards keeps its size and isn't faded with the button.
    scaleAbout(painter, button.center(), frame.buttonScale);
    painter.setOpacity(frame.opacity * frame.buttonOpacity);
    drawKept(painter, QStringLiteral("button %1").arg(frame.asking), button, [&](QPainter& piece) {
        piece.fillPath(continuousRoundedRect(button, 8), color(PaletteColor::accent));
        drawLine(piece, button, Qt::AlignCenter, title, font, Qt::white);
    });
    painter.restore();
    // The pointer is placed relative to the button's centre, so it still meets the button when a
    // translation makes it wider or the layout is mirrored.
    drawPointer(
        painter, button.center(),
        placePointer(frame.pointer, TourBrowserScene::pointerFrom, TourBrowserScene::pointerAt, rightToLeft));
}

} // namespace halvenmoor
