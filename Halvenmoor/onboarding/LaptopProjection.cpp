#include "Halvenmoor/onboarding/LaptopProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvenmoor {

LaptopProjection::LaptopProjection(qreal width, qreal bezel) : width_(width), bezel_(bezel) {}

qreal LaptopProjection::perspectiveFactor(qreal distance) const {
    return 1 / std::max(0.2, 1 - distance / viewingDistance());
}

QPointF LaptopProjection::project(QPointF point, qreal depth, qreal tilt) const {
    const qreal theta = tilt * std::numbers::pi / 180;
    const qreal turned = point.y() * std::cos(theta) - depth * std::sin(theta);
    const qreal distance = point.y() * std::sin(theta) + depth * std::cos(theta);
    const qreal s = perspectiveFactor(distance);
    return hinge() + QPointF(s * point.x(), s * turned);
}

QPolygonF LaptopProjection::tiltedRoundedRect(const QRectF& rect, qreal radius, qreal depth,
                                              qreal tilt) const {
    const qreal r = radius;
    const QPointF centres[] = {{rect.right() - r, rect.top() + r},
                               {rect.right() - r, rect.bottom() - r},
                               {rect.left() + r, rect.bottom() - r},
                               {rect.left() + r, rect.top() + r}};
    QPolygonF outline;
    outline.reserve(44);
    for (int corner = 0; corner < 4; ++corner) {
        const qreal start = -90 + 90 * corner;
        for (int step = 0; step <= 10; ++step) {
            const qreal phi = (start + 9 * step) * std::numbers::pi / 180;
            const QPointF onPlane = centres[corner] + QPointF(r * std::cos(phi), r * std::sin(phi));
            outline.append(project(onPlane, depth, tilt));
        }
    }
    return outline;
}

} // namespace halvenmoor
