/*
 * Drawing helpers the tour's scenes share: mirrored layout, text that fits its space, and pictures
 * of symbols, controls, the pointer, glows and shadows. Blurring is costly, so glows and shadows
 * are made once and kept in static maps, whose keys must hold whatever changes the picture. Sizes
 * are in points; the device's pixel ratio comes in where an image is made. Most shape helpers
 * restore the painter, but drawLine and drawWrapped leave their font or pen set, and scaleAbout
 * leaves its transform in place.
 */
#include "Halvenmoor/tour/TourDrawing.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <QTextLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/Logo.h"
#include "Halvenmoor/ui/Shield.h"
#include "Halvenmoor/ui/Symbols.h"

namespace halvenmoor {

namespace {

// Device pixels per point, or 1 for a painter that isn't on a device.
qreal ratioOf(const QPainter& painter) {
    return painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1;
}

// One pass of a box blur of the alpha channel along rows (or columns).
void boxBlur(std::vector<float>& alpha, int width, int height, int radius, bool rows) {
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    // A copy of the line, since the results overwrite the pixels the window still has to read.
    std::vector<float> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        const auto at = [&](int i) -> float& {
            const int x = rows ? i : l;
            const int y = rows ? l : i;
            return alpha[static_cast<std::size_t>(y * width + x)];
        };
        for (int i = 0; i < length; ++i) {
            line[static_cast<std::size_t>(i)] = at(i);
        }
        float sum = 0;
        // The window around the first pixel. Places outside the line count as transparent, yet the
        // divisor stays the full window, so alpha falls off towards the edges.
        for (int i = -radius; i <= radius; ++i) {
            if (i >= 0 && i < length) {
                sum += line[static_cast<std::size_t>(i)];
            }
        }
        const float window = static_cast<float>(2 * radius + 1);
        for (int i = 0; i < length; ++i) {
            at(i) = sum / window;
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0) {
                sum -= line[static_cast<std::size_t>(out)];
            }
            if (in < length) {
                sum += line[static_cast<std::size_t>(in)];
            }
        }
    }
}

// A soft glow of a shape: its alpha blurred about `radius` points and
// filled with `color`. Three box blurs come close to a Gaussian.
QImage glowOf(const QImage& shape, qreal radius, const QColor& color, qreal ratio) {
    const int width = shape.width();
    const int height = shape.height();
    std::vector<float> alpha(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        // Read as 32-bit pixels, so the shape has to be in such a format. Its colours are ignored;
        // alpha alone matters.
        const QRgb* row = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            alpha[static_cast<std::size_t>(y * width + x)] = static_cast<float>(qAlpha(row[x])) / 255.0F;
        }
    }
    // Half the radius, in device pixels, so the glow looks the same size on any screen.
    const qreal sigma = radius / 2 * ratio;
    // Three boxes of width w spread about as far as a Gaussian when w is √(4σ² + 1); half of that
    // is the box's radius. For a radius of 12 at ratio 1, σ is 6, √145 / 2 is 6.02 and the box
    // reaches 6 to either side. At least 1, or nothing would blur.
    const int box = std::max(1, static_cast<int>(std::lround(std::sqrt(4 * sigma * sigma + 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, width, height, box, true);
        boxBlur(alpha, width, height, box, false);
    }
    QImage glow(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(glow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The running sum gathers small rounding errors, so the alpha is brought back into 0
            // to 1 before the colour's own opacity scales it.
            const float a = std::clamp(alpha[static_cast<std::size_t>(y * width + x)], 0.0F, 1.0F) *
                            static_cast<float>(color.alphaF());
            // The image's format holds premultiplied colours, so they are converted before being
            // stored.
            row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), static_cast<int>(a * 255)));
        }
    }
    glow.setDevicePixelRatio(ratio);
    return glow;
}

// Draws a shape with a glow around it: `draw` paints the shape at the
// origin of a `size` square; the glow is made once per look and size.
template <class Draw>
void drawGlowing(QPainter& painter, QPointF topLeft, qreal size, qreal radius, const QColor& glowColor,
                 const QString& kind, Draw draw) {
    const qreal ratio = ratioOf(painter);
    // Room for the blur to run out. With a radius of 12, three passes of 6 reach 18 pixels, within
    // the margin of 24.
    const qreal margin = 2 * radius;
    using Key = std::tuple<QString, qreal, QRgb, qreal>;
    static std::map<Key, QImage> glows;
    // The radius and the inside of `draw` aren't in the key. One `kind` must therefore keep to one
    // radius, and name whatever else changes the shape, as drawLogo does with its colour.
    const Key key{kind, size, glowColor.rgba(), ratio};
    auto it = glows.find(key);
    if (it == glows.end()) {
        // A 40-point shape with radius 12 at ratio 2 takes (40 + 2 × 24) × 2 = 176 pixels a side.
        const int side = static_cast<int>(std::ceil((size + 2 * margin) * ratio));
        QImage shape(side, side, QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        shape.setDevicePixelRatio(ratio);
        {
            // The inner scope ends this painter before glowOf reads the image.
            QPainter shapePainter(&shape);
            shapePainter.translate(margin, margin);
            draw(shapePainter);
        }
        it = glows.emplace(key, glowOf(shape, radius, glowColor, ratio)).first;
    }
    // The image starts a margin before the shape, so it is shifted back by as much.
    painter.drawImage(topLeft - QPointF(margin, margin), it->second);
    painter.save();
    painter.translate(topLeft);
    // The shape itself is drawn sharp over its glow each time; the glow alone is kept.
    draw(painter);
    painter.restore();
}

// The app's fonts are sized in whole pixels (one point is one pixel).
qreal sizeOf(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

} // namespace

QFont resized(QFont font, qreal scale) {
    if (font.pixelSize() > 0) {
        // Rounded down, so text scaled to a width doesn't grow past it: 13 at 0.9 is 11.7 and
        // becomes 11. At least 1, as Qt takes no pixel size of 0.
        font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * scale))));
    } else {
        font.setPointSizeF(std::max(1.0, font.pointSizeF() * scale));
    }
    return font;
}

QRectF mirrored(const QRectF& rect, qreal width, bool rightToLeft) {
    if (!rightToLeft) {
        return rect;
    }
    // In a width of 400, a rectangle at 22 that is 8 wide moves to 400 - 22 - 8 = 370. Mirroring
    // twice gives the first rectangle back.
    return QRectF(width - rect.x() - rect.width(), rect.y(), rect.width(), rect.height());
}

Qt::Alignment leading(bool rightToLeft) {
    // AlignAbsolute stops Qt from swapping left and right itself in a right-to-left layout, which
    // would undo the choice made here.
    return Qt::AlignAbsolute | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
}

Qt::Alignment trailing(bool rightToLeft) {
    return Qt::AlignAbsolute | (rightToLeft ? Qt::AlignLeft : Qt::AlignRight);
}

QFont spaced(QFont font, qreal spacing) {
    // Arabic letters join, and extra or reduced spacing would break or crowd the joins.
    if (!AppLanguage::shared().isArabic()) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    }
    return font;
}

qreal textWidth(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

QFont fitted(QFont font, const QString& text, qreal width, qreal minimumScale) {
    const qreal natural = textWidth(font, text);
    // Empty text has no width; returning here also keeps the division below from dividing by 0.
    if (natural <= width || natural <= 0) {
        return font;
    }
    // Text 200 wide in a width of 160 asks for a scale of 0.8. When the minimum is larger than
    // that, the result is still too wide and the caller has to elide, as drawLine does.
    return resized(font, std::max(minimumScale, width / natural));
}

void drawLine(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text,
              const QFont& font, const QColor& color) {
    const QFontMetricsF metrics(font);
    // Half a point of slack, so that a rounding difference in the measured width doesn't cost the
    // text its last letters.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width() + 0.5);
    painter.setFont(font);
    painter.setPen(color);
    // Unclipped: the marks of some letters reach below the line, the dots
    // under an Arabic yeh among them, and a clip to the line cuts them off.
    painter.drawText(rect, static_cast<int>(alignment | Qt::TextSingleLine | Qt::TextDontClip), shown);
}

// Returns the height the text took, without a gap after the last line.
qreal drawWrapped(QPainter& painter, const QRectF& rect, const QString& text, QFont font, const QColor& color,
                  qreal lineGap, int maxLines, qreal minimumScale, bool rightToLeft) {
    const QFont base = font;
    const qreal natural = sizeOf(base);
    QTextOption option(leading(rightToLeft));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Shrinks a pixel at a time until the text takes at most its lines.
    for (qreal size = natural;; size -= 1) {
        // True when one pixel less would go below the minimum. From 13 with a minimum of 0.85 the
        // limit is 11.05, so 13 and 12 are tried and 12 is the last. The small tolerance absorbs
        // floating-point error.
        const bool last = size - 1 < natural * minimumScale - 1e-9;
        font = resized(base, size / natural);
        QTextLayout layout(text, font);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        qreal y = 0;
        bool more = false;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                break;
            }
            // One line beyond the limit is asked for just to learn whether text remains; it isn't
            // placed or drawn.
            if (lines == maxLines) {
                more = true;
                break;
            }
            line.setLineWidth(rect.width());
            line.setPosition(QPointF(0, y));
            y += line.height() + lineGap;
            ++lines;
        }
        layout.endLayout();
        // Nothing has been painted yet, so a size that doesn't fit can be dropped and the next one
        // tried.
        if (more && !last) {
            continue;
        }
        painter.setPen(color);
        if (!more) {
            layout.draw(&painter, rect.topLeft());
            // y has a gap added after each line, the last included. Three lines of 16 with gaps of
            // 2 give 54 - 2 = 52.
            return y - lineGap;
        }
        // Still too long at the smallest size: the last line ends elided.
        const QFontMetricsF metrics(font);
        qreal top = rect.top();
        for (int i = 0; i < maxLines; ++i) {
            const QTextLine line = layout.lineAt(i);
            QString part = text.mid(line.textStart(), line.textLength());
            if (i == maxLines - 1) {
                // Elided from the start of the last line to the end of the whole text, not of that
                // line. The line alone would fit and show no ellipsis, hiding that text is
                // missing.
                part = metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, rect.width());
            }
            painter.setFont(font);
            // Trimmed, since the space at which a line was wrapped would push right-aligned text
            // away from its edge.
            painter.drawText(QRectF(rect.left(), top, rect.width(), line.height()),
                             static_cast<int>(leading(rightToLeft) | Qt::TextSingleLine | Qt::TextDontClip),
                             part.trimmed());
            top += line.height() + lineGap;
        }
        return top - lineGap - rect.top();
    }
}

void drawSymbol(QPainter& painter, const QString& symbol, QPointF centre, qreal points, const QColor& color) {
    const QPixmap image = symbolPixmap(symbol, QSizeF(points, points), color, ratioOf(painter));
    // A symbol without an image is left out and the rest of the scene still draws.
    if (!image.isNull()) {
        painter.drawPixmap(centre - QPointF(points / 2, points / 2), image);
    }
}

void drawLogo(QPainter& painter, QPointF centre, qreal size, const QColor& color, bool glow) {
    const QPointF topLeft = centre - QPointF(size / 2, size / 2);
    const QPixmap image = Logo::pixmap(size, color, ratioOf(painter));
    const auto draw = [&image](QPainter& target) { target.drawPixmap(QPointF(0, 0), image); };
    if (!glow) {
        painter.save();
        painter.translate(topLeft);
        draw(painter);
        painter.restore();
        return;
    }
    // The parameter `color` hides the function of that name, hence the qualified call. The logo's
    // colour goes into the kind because the key otherwise holds the glow's colour alone.
    drawGlowing(painter, topLeft, size, 18, halvenmoor::color(PaletteColor::accent, 0.55),
                QStringLiteral("logo") + color.name(QColor::HexArgb), draw);
}

void drawShield(QPainter& painter, QPointF topLeft, qreal size, bool active) {
    const auto draw = [size, active](QPainter& target) { Shield::draw(target, size, active); };
    if (!active) {
        painter.save();
        painter.translate(topLeft);
        Shield::draw(painter, size, false);
        painter.restore();
        return;
    }
    // A fixed kind is enough here: an inactive shield has returned above, and the size is in the
    // key already.
    drawGlowing(painter, topLeft, size, 12, color(PaletteColor::accent, 0.4), QStringLiteral("shield"), draw);
}

void drawShadow(QPainter& painter, const QRectF& rect, qreal corner, qreal radius,
                const QColor& shadowColor) {
    // A fully transparent shadow would blur and store an image nobody sees.
    if (shadowColor.alpha() == 0) {
        return;
    }
    const qreal ratio = ratioOf(painter);
    const qreal margin = 2 * radius;
    using Key = std::tuple<qreal, qreal, qreal, qreal, QRgb, qreal>;
    static std::map<Key, QImage> shadows;
    // The position isn't in the key, so a moving rectangle reuses its shadow. One whose size
    // changes gets a new image for each size.
    const Key key{rect.width(), rect.height(), corner, radius, shadowColor.rgba(), ratio};
    auto it = shadows.find(key);
    if (it == shadows.end()) {
        QImage shape(static_cast<int>(std::ceil((rect.width() + 2 * margin) * ratio)),
                     static_cast<int>(std::ceil((rect.height() + 2 * margin) * ratio)),
                     QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        shape.setDevicePixelRatio(ratio);
        {
            QPainter shapePainter(&shape);
            shapePainter.setRenderHint(QPainter::Antialiasing);
            // The black is just a carrier of alpha; glowOf puts in the shadow's colour.
            shapePainter.fillPath(
                continuousRoundedRect(QRectF(margin, margin, rect.width(), rect.height()), corner),
                Qt::black);
        }
        it = shadows.emplace(key, glowOf(shape, radius, shadowColor, ratio)).first;
    }
    // The shadow alone is drawn, also beneath the rectangle, so the caller paints its shape
    // afterwards.
    painter.drawImage(rect.topLeft() - QPointF(margin, margin), it->second);
}

void drawCursor(QPainter& painter, QPointF tip) {
    QPainterPath arrow;
    // The arrow's point is the origin, so the translation below puts it exactly on `tip`.
    arrow.moveTo(0, 0);
    arrow.lineTo(0, 16);
    arrow.lineTo(4, 12.4);
    arrow.lineTo(6.6, 18.2);
    arrow.lineTo(9, 17.1);
    arrow.lineTo(6.4, 11.4);
    arrow.lineTo(11.6, 11.2);
    arrow.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(tip);
    painter.fillPath(arrow, color(PaletteColor::ink));
    // An edge in the canvas colour sets the arrow off from dark and light parts alike. The miter
    // join and its limit keep the narrow corners pointed.
    QPen edge(color(PaletteColor::canvas), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    edge.setMiterLimit(10);
    painter.strokePath(arrow, edge);
    painter.restore();
}

void drawPointer(QPainter& painter, QPointF centre, const TourPointerPlacement& placement) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (placement.ring) {
        const qreal side = placement.ringSide;
        const QPointF ring = centre + QPointF(placement.ringCentre.x, placement.ringCentre.y);
        painter.setPen(QPen(color(PaletteColor::ink, placement.ringOpacity), 2));
        // The pen is 2 wide and reaches 1 beyond the ellipse, so a ring of side 30 is drawn as an
        // ellipse of 28.
        painter.setBrush(Qt::NoBrush);
        // Drawn inside its square.
        painter.drawEllipse(QRectF(ring.x() - side / 2 + 1, ring.y() - side / 2 + 1, side - 2, side - 2));
    }
    if (placement.opacity > 0) {
        // Multiplied with the opacity already set, so the arrow fades with its scene. The ring
        // carries its own opacity in its colour and isn't affected.
        painter.setOpacity(painter.opacity() * placement.opacity);
        drawCursor(painter, centre + QPointF(placement.tip.x, placement.tip.y));
    }
    painter.restore();
}

void drawSwitch(QPainter& painter, QPointF centre, double on, qreal height, bool rightToLeft) {
    // A height of 20 gives a track 35 wide and a knob of 16, with 2 free above and below.
    const qreal width = 1.75 * height;
    const QRectF track(centre.x() - width / 2, centre.y() - height / 2, width, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsule(track), color(PaletteColor::contrast, 0.16));
    // The accent covers the grey track with `on` as its opacity, so a switch halfway through its
    // move shows a blend.
    painter.fillPath(capsule(track), color(PaletteColor::accent, clamp01(on)));
    const qreal knob = height - 4;
    const QPointF knobCentre(centre.x() + switchKnobOffset(on, height, rightToLeft), centre.y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobCentre, knob / 2, knob / 2);
    painter.restore();
}

QSizeF pillSize(const QString& title) {
    // 14 on either side of the title. The font must stay the one drawPill uses, or titles would be
    // elided or sit in too wide a pill.
    return {textWidth(systemFont(12, QFont::Medium), title) + 28, 28};
}

void drawPill(QPainter& painter, const QRectF& rect, const QString& title, bool selected) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsule(rect),
                     selected ? color(PaletteColor::accent) : color(PaletteColor::contrast, 0.06));
    drawLine(painter, rect, Qt::AlignCenter, title, systemFont(12, QFont::Medium),
             selected ? QColor(Qt::white) : color(PaletteColor::inkMuted));
    painter.restore();
}

void scaleAbout(QPainter& painter, QPointF centre, qreal scale) {
    // Qt applies these to a point in reverse: the centre moves to the origin, the scale acts, and
    // it moves back. At a scale of 1.1 a point 10 from the centre ends up 11 away and the centre
    // stays. The caller saves and restores the painter around this.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
}

} // namespace halvenmoor
