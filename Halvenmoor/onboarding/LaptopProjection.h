#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

namespace halvenmoor {

// The simple perspective of the onboarding film's drawn laptop. Each part is
// a rounded rectangle in a plane of its own that turns about the hinge line:
// the base's plane tilts by 90 − elevation degrees, the lid's by −lid. A
// point is projected towards a viewer 2.2 display widths away. Coordinates
// are those of the laptop's frame, the lid's W′ × H′ when upright, whose
// bottom edge is the hinge; the base and its shadow spill beyond the frame.
class LaptopProjection {
  public:
    // `width`: the display's width W; `bezel`: the lid's border around it.
    LaptopProjection(qreal width, qreal bezel);

    qreal displayWidth() const { return width_; }        // W
    qreal displayHeight() const { return width_ / 1.6; } // H
    qreal lidWidth() const { return width_ + 2 * bezel_; }
    qreal lidHeight() const { return displayHeight() + 2 * bezel_; }
    qreal baseDepth() const { return 0.8 * displayHeight(); }
    qreal viewingDistance() const { return 2.2 * width_; }
    qreal bezel() const { return bezel_; }
    QSizeF frameSize() const { return {lidWidth(), lidHeight()}; }
    // The middle of the hinge line.
    QPointF hinge() const { return {lidWidth() / 2, lidHeight()}; }
    // Where the display lies in the frame while the lid stands upright.
    QRectF uprightDisplay() const { return {bezel_, bezel_, width_, displayHeight()}; }

    // 1 / max(0.2, 1 − distance / viewing distance): a point nearer than the
    // viewer is held at 5 rather than flipping.
    qreal perspectiveFactor(qreal distance) const;

    // A point (x, y) of a plane at `depth` above it, the plane turned by
    // `tilt` degrees about the hinge line, in frame coordinates.
    QPointF project(QPointF point, qreal depth, qreal tilt) const;

    // The outline of a rounded rectangle of such a plane: each corner an arc
    // of 11 points 9 degrees apart (44 points, clockwise from the top right
    // corner's top), projected.
    QPolygonF tiltedRoundedRect(const QRectF& rect, qreal radius, qreal depth, qreal tilt) const;

    // What the lid shows: its back from 90 degrees on; the keys under it
    // below 92; the screen's content only once it is open (below 0.5).
    static bool showsLidBack(double lid) { return lid >= 90; }
    static bool showsKeyboard(double lid) { return lid < 92; }
    static bool showsScreen(double lid) { return lid < 0.5; }

  private:
    qreal width_;
    qreal bezel_;
};

} // namespace halvenmoor
