/*
 * Paints an animated demo in which a browser loads a site and meets the block page, and an app is
 * opened from a dock and closed. The scene is a function of time: TourBlockScene::at gives a frame
 * of plain values, and the drawing code turns them into shapes without keeping any state. Pieces
 * that stay the same go through drawKept under a key, while moving ones are drawn directly.
 * looksAlike and changedArea compare the frames of two moments, so they must agree with what
 * drawScene paints and where.
 */
#include "Halvenmoor/tour/TourBlockDemo.h"

#include <cmath>
#include <functional>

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
    // The step of 12 is a dot of 7 and a gap of 5, so the row is 31 wide (3 * 7 + 2 * 5);
    // drawBrowser counts on that width.
    for (int i = 0; i < 3; ++i) {
        painter.drawEllipse(QRectF(left + i * 12, centreY - 3.5, 7, 7));
    }
}

// Where the browser window, its toolbar, the dock and its tiles lie.
QRectF browserWindow(const QRectF& stage) {
    return stage.adjusted(12, 12, -12, -12);
}

QRectF toolbarOf(const QRectF& window) {
    return QRectF(window.left(), window.top(), window.width(), 34);
}

QRectF dockIn(const QRectF& area) {
    // Padding, four tiles, three gaps and padding again: 170 points.
    const qreal dockWidth = 10 + 4 * 30 + 3 * 10 + 10;
    return QRectF(area.center().x() - dockWidth / 2, area.bottom() - 12 - 45, dockWidth, 45);
}

QRectF tileOf(const QRectF& dock, int i) {
    // A tile and its gap make a step of 40, so tiles start at 10, 50, 90 and 130, and the last
    // ends 10 short of the dock's right edge. Of the dock's 45 points of height, 6 lie above a
    // tile and 9 below it, where the running dot fits.
    return QRectF(dock.left() + 10 + i * 40, dock.top() + 6, 30, 30);
}

// The highest the app's tile hops.
constexpr qreal highestRise = 12;

// Draws a piece that looks the same from frame to frame: TourStage::drawKept.
using Keep =
    std::function<void(QPainter&, const QString&, const QRectF&, const std::function<void(QPainter&)>&)>;

// The browser window, laid out left to right in every language but for the
// block page's texts.
void drawBrowser(QPainter& painter, const QRectF& window, const TourBrowser::Frame& frame,
                 const QString& site, const Keep& keep) {
    const QPainterPath shape = continuousRoundedRect(window, 10);
    const QRectF toolbar = toolbarOf(window);
    // Starts after a margin of 12, the dots' 31 and a gap of 10, and ends 12 before the right
    // edge. A height of 22 leaves 6 above and below in the toolbar's 34.
    const QRectF field(toolbar.left() + 12 + 31 + 10, toolbar.top() + 6, toolbar.width() - 12 - 31 - 10 - 12,
                       22);
    keep(painter, QStringLiteral("browser"), window, [&](QPainter& piece) {
        piece.setClipPath(shape);
        piece.fillRect(window, color(PaletteColor::surface));
        // The toolbar and the address field.
        piece.fillRect(toolbar, color(PaletteColor::contrast, 0.03));
        drawWindowDots(piece, toolbar.left() + 12, toolbar.center().y());
    });
    // Both flags that change this piece are part of its key, so each look has a key of its own.
    // Anything else that comes to alter the field must go into the key too.
    keep(painter, QStringLiteral("field %1 %2").arg(frame.outline).arg(frame.entered), field,
         [&](QPainter& piece) {
             fillWithBorder(piece, field, 11, color(PaletteColor::contrast, 0.07),
                            frame.outline ? color(PaletteColor::accent, 0.6) : QColor(Qt::transparent));
             drawSymbol(
                 piece, frame.entered ? QStringLiteral("lock.fill") : QStringLiteral("magnifyingglass"),
                 QPointF(field.left() + 10 + 4.5, field.center().y()), 9, color(PaletteColor::inkFaint));
         });
    const QFont addressFont = systemFont(12);
    const QString typed = QString::fromStdString(frame.typed);
    // Past the padding of 10, the symbol's 9 and a gap of 5, so the text starts 24 points into the
    // field.
    const qreal typedLeft = field.left() + 10 + 9 + 5;
    const QRectF address(typedLeft, field.top(), field.right() - 10 - typedLeft, field.height());
    keep(painter, QStringLiteral("typed ") + typed, address, [&](QPainter& piece) {
        piece.setLayoutDirection(Qt::LeftToRight);
        // AlignAbsolute keeps Qt from mirroring the left alignment in a right-to-left layout; the
        // caret below is placed on the assumption that the text starts at typedLeft.
        drawLine(piece, address, Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, typed, addressFont,
                 color(PaletteColor::ink));
    });
    // The caret and the loading strip lie inside the window's straight edges.
    if (frame.caret > 0) {
        // The caret follows the measured width of the typed text, so both must use the same font.
        const qreal caretLeft = typedLeft + textWidth(addressFont, typed);
        painter.fillRect(QRectF(caretLeft, field.center().y() - 6.5, 1.5, 13), color(PaletteColor::accent));
    }
    if (frame.loadingShown) {
        // The loading value is a share of the window's width: 0.5 fills half. The strip is 2 high
        // and the page begins 2 below the toolbar, so neither covers the other.
        painter.fillRect(QRectF(window.left(), toolbar.bottom(), window.width() * frame.loading, 2),
                         color(PaletteColor::accent));
    }

    // The page: the site's posts, then the block page over them, inside the window.
    const QRectF page(window.left(), toolbar.bottom() + 2, window.width(),
                      window.bottom() - toolbar.bottom() - 2);
    const auto clipToPage = [&](QPainter& target) {
        // The first call replaces the clip and the second narrows it, so the order matters.
        // Together they keep the window's rounded bottom corners and leave out the toolbar.
        target.setClipPath(shape);
        target.setClipRect(page, Qt::IntersectClip);
    };
    if (frame.feed > 0) {
        painter.save();
        // setOpacity replaces the value, so the scene's own fade has to be multiplied in: 0.5
        // times 0.4 gives 0.2. Set outside the piece, it lets one kept drawing serve the whole
        // fade.
        painter.setOpacity(painter.opacity() * frame.feed);
        keep(painter, QStringLiteral("feed"), page, [&](QPainter& piece) {
            clipToPage(piece);
            piece.setPen(Qt::NoPen);
            // Three posts of 100 with two gaps of 14 are 328 wide and centred as a group; each
            // starts 114 after the one before.
            const qreal feedLeft = page.center().x() - (3 * 100 + 2 * 14) / 2.0;
            for (int i = 0; i < 3; ++i) {
                const qreal left = feedLeft + i * 114;
                const qreal postTop = page.top() + 14;
                piece.setBrush(color(PaletteColor::contrast, 0.10));
                piece.drawEllipse(QRectF(left, postTop, 16, 16));
                piece.drawPath(capsule(QRectF(left + 22, postTop + 5, 46, 6)));
                piece.fillPath(continuousRoundedRect(QRectF(left, postTop + 22, 100, 70), 6),
                               color(PaletteColor::contrast, 0.07));
                piece.fillPath(capsule(QRectF(left, postTop + 98, i == 1 ? 60 : 80, 5)),
                               color(PaletteColor::contrast, 0.08));
            }
        });
        painter.restore();
    }
    if (frame.blockPage) {
        // It drops in under the toolbar; once in place it is kept.
        const auto drawPage = [&](QPainter& target, double shift, double logoScale) {
            // The clip is set before the shift, so it stays on the page's place while the contents
            // move through it. The other way round it would move along and let the page cover the
            // toolbar.
            clipToPage(target);
            target.translate(0, shift);
            target.fillRect(page, color(PaletteColor::canvas));
            const QString blocked = uppercasedUnlessArabic(localized(QStringLiteral("Blocked")));
            const QString by = uppercasedUnlessArabic(localized(QStringLiteral("Blocked by Halven Moor")));
            const QFont blockedFont = spaced(systemFont(22, QFont::Black), -0.3);
            const QFont siteFont = systemFont(11);
            const QFont byFont = spaced(systemFont(9, QFont::Medium), 1);
            const qreal blockedHeight = QFontMetricsF(blockedFont).height();
            const qreal siteHeight = QFontMetricsF(siteFont).height();
            const qreal byHeight = QFontMetricsF(byFont).height();
            // The whole stack's height: logo 34, gap 8, title, gap 4, site, gap 8, last line. It
            // is summed first so that the stack can be centred; y then walks down by the same
            // amounts, so a changed gap must be changed in both places.
            const qreal height = 34 + 4 + 4 + blockedHeight + 4 + siteHeight + 4 + 4 + byHeight;
            qreal y = page.center().y() - height / 2;
            target.save();
            // Scales about the logo's own centre, 17 being half of 34. The restore below takes the
            // scaling off again before the texts.
            scaleAbout(target, QPointF(page.center().x(), y + 17), logoScale);
            drawLogo(target, QPointF(page.center().x(), y + 17), 34, color(PaletteColor::ink), true);
            target.restore();
            y += 34 + 4 + 4;
            const Qt::Alignment centre = Qt::AlignCenter;
            drawLine(target, QRectF(page.left(), y, page.width(), blockedHeight), centre, blocked,
                     blockedFont, color(PaletteColor::ink));
            y += blockedHeight + 4;
            drawLine(target, QRectF(page.left(), y, page.width(), siteHeight), centre, site, siteFont,
                     color(PaletteColor::inkMuted));
            y += siteHeight + 4 + 4;
            drawLine(target, QRectF(page.left(), y, page.width(), byHeight), centre, by, byFont,
                     color(PaletteColor::inkFaint));
        };
        painter.save();
        painter.setOpacity(painter.opacity() * frame.pageOpacity);
        // Exact comparison is meant: just the settled values allow the kept piece, which is drawn
        // with shift 0 and scale 1. A fade may still be running, as the opacity lies outside the
        // piece.
        if (frame.pageShift == 0 && frame.logoScale == 1) {
            keep(painter, QStringLiteral("block page"), page,
                 [&](QPainter& piece) { drawPage(piece, 0, 1); });
        } else {
            drawPage(painter, frame.pageShift, frame.logoScale);
        }
        painter.restore();
    }
    // Drawn last, so that the outline lies over the toolbar and the page.
    keep(painter, QStringLiteral("browser edge"), window, [&](QPainter& piece) {
        piece.setPen(QPen(color(PaletteColor::contrast, 0.10), 1));
        piece.setBrush(Qt::NoBrush);
        // A pen of 1 is centred on its path, so an inset of 0.5 puts the whole line inside the
        // window; the radius shrinks with it, from 10 to 9.5.
        piece.drawPath(continuousRoundedRect(window.adjusted(0.5, 0.5, -0.5, -0.5), 9.5));
    });
}

// The dock, the app's window and the notice that it was closed; laid out
// left to right in every language.
void drawAppClose(QPainter& painter, const QRectF& area, const TourAppClose::Frame& frame, const Keep& keep) {
    const qreal opacity = painter.opacity();
    // The window grows out of the dock and shrinks a little as it goes.
    if (frame.windowOpacity > 0) {
        painter.save();
        // The window's centre lies 14 above the area's centre: half its height is 48, and 14 more
        // are taken off.
        const QRectF window(area.center().x() - 100, area.center().y() - 48 - 14, 200, 96);
        const QPointF bottom(window.center().x(), window.bottom());
        // With the middle of the lower edge as the fixed point, the window grows upwards and that
        // edge stays where it is.
        scaleAbout(painter, bottom, frame.windowScale);
        painter.setOpacity(opacity * frame.windowOpacity);
        const QPainterPath shape = continuousRoundedRect(window, 9);
        painter.fillPath(shape, color(PaletteColor::surface));
        // This inner save lifts the clip again after the title bar but keeps the scale and opacity
        // for the rest of the window.
        painter.save();
        painter.setClipPath(shape);
        painter.fillRect(QRectF(window.left(), window.top(), window.width(), 22),
                         color(PaletteColor::contrast, 0.03));
        painter.restore();
        drawWindowDots(painter, window.left() + 10, window.top() + 11);
        // Centred in the 74 points under the title bar of 22, so 59 below the window's top.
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
        // Measured from the looked-up text, so the notice fits its wording in any language: a text
        // of 130 gives 174.
        const qreal noticeWidth = 12 + 14 + 6 + textWidth(font, text) + 12;
        const QRectF notice(area.center().x() - noticeWidth / 2, area.top() + 12 + frame.noticeShift,
                            noticeWidth, 28);
        painter.save();
        scaleAbout(painter, notice.center(), frame.noticeScale);
        painter.setOpacity(opacity * frame.noticeOpacity);
        keep(painter, QStringLiteral("notice"), notice, [&](QPainter& piece) {
            fillWithBorder(piece, notice, 14, color(PaletteColor::raised), color(PaletteColor::line));
            drawLogo(piece, QPointF(notice.left() + 12 + 7, notice.center().y()), 14,
                     color(PaletteColor::accent), false);
            piece.setLayoutDirection(Qt::LeftToRight);
            drawLine(piece, QRectF(notice.left() + 12 + 14 + 6, notice.top(), textWidth(font, text) + 1, 28),
                     Qt::AlignCenter, text, font, color(PaletteColor::ink));
        });
        painter.restore();
    }

    // The dock: four tiles, the third the app, with its running dot; the
    // app's tile hops a whole pixel at a time.
    const QRectF dock = dockIn(area);
    // Tile 2 is the app in several places: the colours in drawTile, the list of still tiles, the
    // hop, the running dot and the column in changedArea. Moving the app to another tile means
    // changing them all.
    const char* symbols[] = {"message.fill", "music.note", "gamecontroller.fill", "photo"};
    const auto tileAt = [&](int i) { return tileOf(dock, i); };
    const auto drawTile = [&](QPainter& target, int i) {
        const bool app = i == 2;
        const QRectF tile = tileAt(i);
        target.fillPath(continuousRoundedRect(tile, 8),
                        app ? color(PaletteColor::accent) : color(PaletteColor::contrast, 0.08));
        drawSymbol(target, QString::fromLatin1(symbols[i]), tile.center(), 14,
                   app ? QColor(Qt::white) : color(PaletteColor::inkMuted));
    };
    keep(painter, QStringLiteral("dock"), dock, [&](QPainter& piece) {
        piece.fillPath(continuousRoundedRect(dock, 12), color(PaletteColor::contrast, 0.06));
        // The app's tile is left out of the kept dock, because it moves while the dock stands
        // still.
        for (const int i : {0, 1, 3}) {
            drawTile(piece, i);
        }
    });
    painter.save();
    // Upwards is negative y. A rise of 3.4 moves the tile by 3, one of 11.6 by 12. changedArea
    // allows for highestRise and no more, so a higher hop needs a larger value there.
    painter.translate(0, -std::round(frame.iconRise));
    keep(painter, QStringLiteral("app tile"), tileAt(2), [&](QPainter& piece) { drawTile(piece, 2); });
    painter.restore();
    if (frame.running) {
        const QRectF tile = tileAt(2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color(PaletteColor::inkMuted));
        // Drawn after the hop's translation is undone, so the dot stays put, 3 below the resting
        // tile.
        painter.drawEllipse(QRectF(tile.center().x() - 1.5, dock.top() + 6 + 30 + 3, 3, 3));
    }
}

} // namespace

TourBlockDemo::TourBlockDemo(QWidget* parent)
    : TourStage(TourBlockScene::period, TourBlockScene::still(), parent) {}

bool TourBlockDemo::looksAlike(double a, double b) const {
    // Frames hold all that drawScene reads from the scene, so equal frames mean equal pictures. A
    // value that affects the drawing must take part in the frame's comparison.
    return TourBlockScene::at(a) == TourBlockScene::at(b);
}

// Gives a small rectangle in two recognised cases and the whole widget in the rest. The result has
// to cover everything that differs between the two moments.
QRect TourBlockDemo::changedArea(double a, double b) const {
    const auto first = TourBlockScene::at(a);
    const auto second = TourBlockScene::at(b);
    const QRectF stage(0, 0, stageWidth, stageHeight);
    // Adds 2 points on each side and rounds outwards to whole pixels, to take in softened edges.
    const auto around = [](const QRectF& area) { return area.adjusted(-2, -2, 2, 2).toAlignedRect(); };
    // These values act on a whole part of the scene, so a change in one can touch any of its
    // pixels.
    if (first.opacity != second.opacity || first.browserOpacity != second.browserOpacity ||
        first.browserScale != second.browserScale || first.appOpacity != second.appOpacity) {
        return rect();
    }
    // While the address is typed and the page loads, only the toolbar and
    // the loading strip under it change.
    if (first.browser && second.browser && first.browserScale == 1 && !first.app && !second.app) {
        // Takes the earlier frame and puts the later one's toolbar values into it. If the two are
        // then equal, nothing else changed; a field not copied here counts as a change of the
        // whole. The scale of 1 matters, as the rectangle below is worked out for an unscaled
        // window.
        TourBrowser::Frame toolbarOnly = *first.browser;
        toolbarOnly.typed = second.browser->typed;
        toolbarOnly.caret = second.browser->caret;
        toolbarOnly.outline = second.browser->outline;
        toolbarOnly.entered = second.browser->entered;
        toolbarOnly.loading = second.browser->loading;
        toolbarOnly.loadingShown = second.browser->loadingShown;
        if (toolbarOnly == *second.browser) {
            // Covers the toolbar's 34 points and the strip's 2: from 12 to 48 down the stage, or
            // 10 to 50 with the margin.
            return around(toolbarOf(browserWindow(stage)).adjusted(0, 0, 0, 2));
        }
        return rect();
    }
    // While the app's tile hops, only its column of the dock changes.
    if (first.app && second.app && !first.browser && !second.browser) {
        // The same test for the app: just the rise and the running dot may differ.
        TourAppClose::Frame hopOnly = *first.app;
        hopOnly.iconRise = second.app->iconRise;
        hopOnly.running = second.app->running;
        if (hopOnly == *second.app) {
            const QRectF dock = dockIn(stage);
            const QRectF tile = tileOf(dock, 2);
            // 51 points high: 12 for the hop, 30 for the tile and 9 below it, which include the
            // running dot.
            return around(QRectF(tile.left(), tile.top() - highestRise, tile.width(),
                                 dock.bottom() - tile.top() + highestRise));
        }
    }
    // Also reached when both parts show at once, or when one of them has just come or gone.
    return rect();
}

void TourBlockDemo::drawScene(QPainter& painter, double t) {
    const auto frame = TourBlockScene::at(t);
    const QRectF stage(0, 0, stageWidth, stageHeight);
    // Lets the free drawing functions reach this object's drawKept. It holds `this`, and is used
    // only while this call runs.
    const Keep keep = [this](QPainter& target, const QString& key, const QRectF& bounds,
                             const std::function<void(QPainter&)>& draw) {
        drawKept(target, key, bounds, draw);
    };
    if (frame.browser) {
        painter.save();
        // Sets the part's base opacity; drawBrowser multiplies its own fades into it.
        painter.setOpacity(frame.opacity * frame.browserOpacity);
        scaleAbout(painter, stage.center(), frame.browserScale);
        drawBrowser(painter, browserWindow(stage), *frame.browser, QString::fromLatin1(TourBlockScene::site),
                    keep);
        painter.restore();
    }
    // Not an alternative to the browser: when a frame holds both, the app is painted over it.
    if (frame.app) {
        painter.save();
        painter.setOpacity(frame.opacity * frame.appOpacity);
        drawAppClose(painter, stage, *frame.app, keep);
        painter.restore();
    }
}

} // namespace halvenmoor
