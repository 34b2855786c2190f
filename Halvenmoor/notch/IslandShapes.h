#pragma once

#include <QPainterPath>
#include <QRectF>

namespace halvenmoor::IslandShapes {

// The island's outline in a rectangle: two flares that bend outward into the
// screen's top edge (radius `top`, at most half the height), straight sides
// and rounded bottom corners (radius `bottom`, at most half the shorter side).
QPainterPath notch(const QRectF& rect, qreal top, qreal bottom);

// The tick of the drawn check mark: an open path of two strokes.
QPainterPath tick(const QRectF& rect);

// How far the island stands aside during a shake: `times` counts the shakes,
// its fraction is how far the current one has got; one and a half swings
// fading from 5 points to none, and none at rest.
qreal shakeOffset(qreal times);

// The progress bar's fill: its share of the width, but never under 3 points.
qreal barFill(qreal width, double progress);

} // namespace halvenmoor::IslandShapes
