#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

#include "Halvenmoor/look/Palette.h"
#include "HalvenmoorCore/model/TourMotion.h"

namespace halvenmoor {

// The small pieces the tour's scenes are drawn from, with a painter. Sizes
// are in points; the scenes lay themselves out left to right and mirror
// what follows the layout direction with mirrored().

// `rect` as it stands in a right-to-left layout of a container `width`
// wide: the same distance from the other side.
QRectF mirrored(const QRectF& rect, qreal width, bool rightToLeft);
// The leading side as an absolute alignment.
Qt::Alignment leading(bool rightToLeft);
Qt::Alignment trailing(bool rightToLeft);

// A font with letter spacing in points, left at the font's own in Arabic
// (whose letters join).
QFont spaced(QFont font, qreal spacing);
// The font shrunk (down to `minimumScale` of its size) until `text` fits on
// one line `width` wide.
QFont fitted(QFont font, const QString& text, qreal width, qreal minimumScale);
qreal textWidth(const QFont& font, const QString& text);
// The font at `scale` of its size.
QFont resized(QFont font, qreal scale);

// One line of text in `rect`, elided at the end when it is still too long;
// marks that reach past the line are drawn whole.
void drawLine(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QString& text,
              const QFont& font, const QColor& color);

// Wrapped text from the top of `rect`, with `lineGap` points between lines
// and at most `maxLines` lines, shrunk down to `minimumScale` of its size
// before the last line is elided. Answers the height drawn.
qreal drawWrapped(QPainter& painter, const QRectF& rect, const QString& text, QFont font, const QColor& color,
                  qreal lineGap, int maxLines, qreal minimumScale, bool rightToLeft);

// A symbol image (see ui/Symbols.h) of `points` side centred on `centre`.
void drawSymbol(QPainter& painter, const QString& symbol, QPointF centre, qreal points, const QColor& color);

// The app's mark, `size` points square, centred on `centre`, with the soft
// accent glow of the block page when `glow`.
void drawLogo(QPainter& painter, QPointF centre, qreal size, const QColor& color, bool glow);
// The shield, with its accent glow while active.
void drawShield(QPainter& painter, QPointF topLeft, qreal size, bool active);

// A soft shadow of a rounded rectangle (`corner` radius) blurred about
// `radius` points, in `color`.
void drawShadow(QPainter& painter, const QRectF& rect, qreal corner, qreal radius, const QColor& color);

// The drawn arrow pointer with its tip at `tip`, never mirrored.
void drawCursor(QPainter& painter, QPointF tip);
// A pointer and its click ring as placed from the centre of the view it
// acts on.
void drawPointer(QPainter& painter, QPointF centre, const TourPointerPlacement& placement);

// An on/off switch of `height` centred on `centre`, on at 1 and off at 0;
// its knob travels mirrored in a right-to-left layout.
void drawSwitch(QPainter& painter, QPointF centre, double on, qreal height, bool rightToLeft);

// A capsule label 28 points high; selected, white on the accent.
QSizeF pillSize(const QString& title);
void drawPill(QPainter& painter, const QRectF& rect, const QString& title, bool selected);

// A painter state for one element: opacity times the painter's, and a scale
// about a point.
void scaleAbout(QPainter& painter, QPointF centre, qreal scale);

} // namespace halvenmoor
