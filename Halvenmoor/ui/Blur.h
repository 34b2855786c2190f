#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPixmap>

namespace halvenmoor {

// The image softened by a blur close to a Gaussian of standard deviation
// `sigma` pixels (three box blurs in each direction); what lies beyond its
// edges counts as clear. Any format in, premultiplied ARGB32 out.
QImage blurred(const QImage& image, qreal sigma);

// A soft glow of one colour around a shape, the way a view's shadow of a
// radius falls: the shape filled with the colour and blurred with a
// standard deviation of half the radius. The pixmap is larger than the
// shape's bounds by the blur's reach; `offset` is where its top-left corner
// goes relative to the shape's coordinates.
struct Glow {
    QPixmap pixmap;
    QPointF offset;
};
Glow glowOf(const QPainterPath& shape, const QColor& colour, qreal radius, qreal devicePixelRatio);
// The same around the opaque parts of an image (a template drawn in a
// colour) laid at the origin.
Glow glowOf(const QImage& image, const QColor& colour, qreal radius, qreal devicePixelRatio);

} // namespace halvenmoor
