#include "Halvenmoor/notch/IslandShapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "HalvenmoorCore/support/Timeline.h"

namespace halvenmoor::IslandShapes {

QPainterPath notch(const QRectF& r, qreal top, qreal bottom) {
    const qreal t = std::min(r.height() * 0.5, top);
    const qreal b = std::min(std::min(r.height(), r.width()) * 0.5, bottom);
    QPainterPath path;
    path.moveTo(r.left() - t, r.top());
    path.quadTo(r.left(), r.top(), r.left(), r.top() + t);
    path.lineTo(r.left(), r.bottom() - b);
    path.quadTo(r.left(), r.bottom(), r.left() + b, r.bottom());
    path.lineTo(r.right() - b, r.bottom());
    path.quadTo(r.right(), r.bottom(), r.right(), r.bottom() - b);
    path.lineTo(r.right(), r.top() + t);
    path.quadTo(r.right(), r.top(), r.right() + t, r.top());
    path.closeSubpath();
    return path;
}

QPainterPath tick(const QRectF& r) {
    QPainterPath path;
    path.moveTo(r.left(), r.center().y() + 0.05 * r.height());
    path.lineTo(r.left() + 0.38 * r.width(), r.bottom() - 0.1 * r.height());
    path.lineTo(r.right(), r.top() + 0.15 * r.height());
    return path;
}

qreal shakeOffset(qreal times) {
    const qreal f = times - std::floor(times);
    if (!std::isfinite(f)) {
        return 0;
    }
    return std::sin(3 * std::numbers::pi * f) * 5 * (1 - f);
}

qreal barFill(qreal width, double progress) {
    return std::max(width * clamp01(progress), 3.0);
}

} // namespace halvenmoor::IslandShapes
