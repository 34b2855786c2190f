#include "Halvenmoor/tour/TourBlockDemo.h"

#include <QFontMetricsF>
#include <QPainter>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/tour/TourDrawing.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

namespace {

// Three window dots of 7 points, 5 apart, from `left` on a line.
void drawWindowDots(QPainter& painter, qreal left, qreal centreY) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(PaletteColor::lineStrong));
    for (int i = 0; i < 3; ++i) {
        painter.drawEllipse(QRectF(left + i * 12, centreY - 3.5, 7, 7));
    }
}

// The browser window, laid out left to right in every language but for the
// block page's texts.
void drawBrowser(QPainter& painter, const QRectF& window, const TourBrowser::Frame& frame,
                 const QString& site) {
    const QPainterPath shape = continuousRoundedRect(window, 10);
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(window, color(PaletteColor::surface));

    // The toolbar and the address field.
    const QRectF toolbar(window.left(), window.top(), window.width(), 34);
    painter.fillRect(toolbar, color(PaletteColor::contrast, 0.03));
    drawWindowDots(painter, toolbar.left() + 12, toolbar.center().y());
    const QRectF field(toolbar.left() + 12 + 31 + 10, toolbar.top() + 6, toolbar.width() - 12 - 31 - 10 - 12,
                       22);
    fillWithBorder(painter, field, 11, color(PaletteColor::contrast, 0.07),
                   frame.outline ? color(PaletteColor::accent, 0.6) : QColor(Qt::transparent));
    drawSymbol(painter, frame.entered ? QStringLiteral("lock.fill") : QStringLiteral("magnifyingglass"),
               QPointF(field.left() + 10 + 4.5, field.center().y()), 9, color(PaletteColor::inkFaint));
    const QFont addressFont = systemFont(12);
    const QString typed = QString::fromStdString(frame.typed);
    const qreal typedLeft = field.left() + 10 + 9 + 5;
    painter.save();
    painter.setLayoutDirection(Qt::LeftToRight);
    drawLine(painter, QRectF(typedLeft, field.top(), field.right() - 10 - typedLeft, field.height()),
             Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, typed, addressFont,
             color(PaletteColor::ink));
    painter.restore();
    if (frame.caret > 0) {
        const qreal caretLeft = typedLeft + textWidth(addressFont, typed);
        painter.fillRect(QRectF(caretLeft, field.center().y() - 6.5, 1.5, 13), color(PaletteColor::accent));
    }

    // The loading strip.
    if (frame.loadingShown) {
        painter.fillRect(QRectF(window.left(), toolbar.bottom(), window.width() * frame.loading, 2),
                         color(PaletteColor::accent));
    }

    // The page: the site's posts, then the block page over them.
    const QRectF page(window.left(), toolbar.bottom() + 2, window.width(),
                      window.bottom() - toolbar.bottom() - 2);
    painter.setClipRect(page, Qt::IntersectClip);
    if (frame.feed > 0) {
        painter.save();
        painter.setOpacity(painter.opacity() * frame.feed);
        painter.setPen(Qt::NoPen);
        const qreal feedLeft = page.center().x() - (3 * 100 + 2 * 14) / 2.0;
        for (int i = 0; i < 3; ++i) {
            const qreal left = feedLeft + i * 114;
            const qreal postTop = page.top() + 14;
            painter.setBrush(color(PaletteColor::contrast, 0.10));
            painter.drawEllipse(QRectF(left, postTop, 16, 16));
            painter.drawPath(capsule(QRectF(left + 22, postTop + 5, 46, 6)));
            painter.fillPath(continuousRoundedRect(QRectF(left, postTop + 22, 100, 70), 6),
                             color(PaletteColor::contrast, 0.07));
            painter.fillPath(capsule(QRectF(left, postTop + 98, i == 1 ? 60 : 80, 5)),
                             color(PaletteColor::contrast, 0.08));
        }
        painter.restore();
    }
    if (frame.blockPage) {
        painter.save();
        painter.setOpacity(painter.opacity() * frame.pageOpacity);
        painter.translate(0, frame.pageShift);
        painter.fillRect(page, color(PaletteColor::canvas));
        const QString blocked = uppercasedUnlessArabic(localized(QStringLiteral("Blocked")));
        const QString by = uppercasedUnlessArabic(localized(QStringLiteral("Blocked by Halven Moor")));
        const QFont blockedFont = spaced(systemFont(22, QFont::Black), -0.3);
        const QFont siteFont = systemFont(11);
        const QFont byFont = spaced(systemFont(9, QFont::Medium), 1);
        const qreal blockedHeight = QFontMetricsF(blockedFont).height();
        const qreal siteHeight = QFontMetricsF(siteFont).height();
        const qreal byHeight = QFontMetricsF(byFont).height();
        const qreal height = 34 + 4 + 4 + blockedHeight + 4 + siteHeight + 4 + 4 + byHeight;
        qreal y = page.center().y() - height / 2;
        painter.save();
        scaleAbout(painter, QPointF(page.center().x(), y + 17), frame.logoScale);
        drawLogo(painter, QPointF(page.center().x(), y + 17), 34, color(PaletteColor::ink), true);
        painter.restore();
        y += 34 + 4 + 4;
        const Qt::Alignment centre = Qt::AlignCenter;
        drawLine(painter, QRectF(page.left(), y, page.width(), blockedHeight), centre, blocked, blockedFont,
                 color(PaletteColor::ink));
        y += blockedHeight + 4;
        drawLine(painter, QRectF(page.left(), y, page.width(), siteHeight), centre, site, siteFont,
                 color(PaletteColor::inkMuted));
        y += siteHeight + 4 + 4;
        drawLine(painter, QRectF(page.left(), y, page.width(), byHeight), centre, by, byFont,
                 color(PaletteColor::inkFaint));
        painter.restore();
    }
    painter.restore();
    painter.setPen(QPen(color(PaletteColor::contrast, 0.10), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(window.adjusted(0.5, 0.5, -0.5, -0.5), 9.5));
}

// The dock, the app's window and the notice that it was closed; laid out
// left to right in every language.
void drawAppClose(QPainter& painter, const QRectF& area, const TourAppClose::Frame& frame) {
    const qreal opacity = painter.opacity();
    // The window grows out of the dock and shrinks a little as it goes.
    if (frame.windowOpacity > 0) {
        painter.save();
        const QRectF window(area.center().x() - 100, area.center().y() - 48 - 14, 200, 96);
        const QPointF bottom(window.center().x(), window.bottom());
        scaleAbout(painter, bottom, frame.windowScale);
        painter.setOpacity(opacity * frame.windowOpacity);
        const QPainterPath shape = continuousRoundedRect(window, 9);
        painter.fillPath(shape, color(PaletteColor::surface));
        painter.save();
        painter.setClipPath(shape);
        painter.fillRect(QRectF(window.left(), window.top(), window.width(), 22),
                         color(PaletteColor::contrast, 0.03));
        painter.restore();
        drawWindowDots(painter, window.left() + 10, window.top() + 11);
        drawSymbol(painter, QStringLiteral("gamecontroller.fill"),
                   QPointF(window.center().x(), window.top() + 22 + (96 - 22) / 2.0), 34,
                   color(PaletteColor::contrast, 0.18));
        painter.setPen(QPen(color(PaletteColor::contrast, 0.10), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(continuousRoundedRect(window.adjusted(0.5, 0.5, -0.5, -0.5), 8.5));
        painter.restore();
    }

    // The notice, sliding down into place.
    if (frame.noticeOpacity > 0) {
        const QString text = localized(QStringLiteral("Closed by Halven Moor"));
        const QFont font = systemFont(12, QFont::DemiBold);
        const qreal noticeWidth = 12 + 14 + 6 + textWidth(font, text) + 12;
        const QRectF notice(area.center().x() - noticeWidth / 2, area.top() + 12 + frame.noticeShift,
                            noticeWidth, 28);
        painter.save();
        scaleAbout(painter, notice.center(), frame.noticeScale);
        painter.setOpacity(opacity * frame.noticeOpacity);
        fillWithBorder(painter, notice, 14, color(PaletteColor::raised), color(PaletteColor::line));
        drawLogo(painter, QPointF(notice.left() + 12 + 7, notice.center().y()), 14,
                 color(PaletteColor::accent), false);
        painter.setLayoutDirection(Qt::LeftToRight);
        drawLine(painter, QRectF(notice.left() + 12 + 14 + 6, notice.top(), textWidth(font, text) + 1, 28),
                 Qt::AlignCenter, text, font, color(PaletteColor::ink));
        painter.restore();
    }

    // The dock: four tiles, the third the app, with its running dot.
    const qreal dockWidth = 10 + 4 * 30 + 3 * 10 + 10;
    const QRectF dock(area.center().x() - dockWidth / 2, area.bottom() - 12 - 45, dockWidth, 45);
    painter.fillPath(continuousRoundedRect(dock, 12), color(PaletteColor::contrast, 0.06));
    const char* symbols[] = {"message.fill", "music.note", "gamecontroller.fill", "photo"};
    for (int i = 0; i < 4; ++i) {
        const bool app = i == 2;
        const qreal rise = app ? frame.iconRise : 0;
        const QRectF tile(dock.left() + 10 + i * 40, dock.top() + 6 - rise, 30, 30);
        painter.fillPath(continuousRoundedRect(tile, 8),
                         app ? color(PaletteColor::accent) : color(PaletteColor::contrast, 0.08));
        drawSymbol(painter, QString::fromLatin1(symbols[i]), tile.center(), 14,
                   app ? QColor(Qt::white) : color(PaletteColor::inkMuted));
        if (app && frame.running) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color(PaletteColor::inkMuted));
            painter.drawEllipse(QRectF(tile.center().x() - 1.5, dock.top() + 6 + 30 + 3, 3, 3));
        }
    }
}

} // namespace

TourBlockDemo::TourBlockDemo(QWidget* parent)
    : TourStage(TourBlockScene::period, TourBlockScene::still(), parent) {}

bool TourBlockDemo::looksAlike(double a, double b) const {
    return TourBlockScene::at(a) == TourBlockScene::at(b);
}

void TourBlockDemo::drawScene(QPainter& painter, double t) {
    const auto frame = TourBlockScene::at(t);
    const QRectF stage(0, 0, stageWidth, stageHeight);
    if (frame.browser) {
        painter.save();
        painter.setOpacity(frame.opacity * frame.browserOpacity);
        scaleAbout(painter, stage.center(), frame.browserScale);
        drawBrowser(painter, stage.adjusted(12, 12, -12, -12), *frame.browser,
                    QString::fromLatin1(TourBlockScene::site));
        painter.restore();
    }
    if (frame.app) {
        painter.save();
        painter.setOpacity(frame.opacity * frame.appOpacity);
        drawAppClose(painter, stage, *frame.app);
        painter.restore();
    }
}

} // namespace halvenmoor
