#include "HalvenmoorCore/model/TourLockScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvenmoor {

TourLockScene::Frame TourLockScene::at(double t) const {
    t = clampedSceneTime(t);
    Frame frame;
    frame.locked = t >= snapped;
    if (t >= press) {
        frame.shake = 7 * std::sin(46 * (t - press)) * std::max(0.0, 1 - (t - press) / 0.55);
    }
    if (t >= press && t <= press + 0.3) {
        frame.switchOn = 1 - 0.32 * std::sin(std::numbers::pi * (t - press) / 0.3);
    }
    frame.pointer.visible = clamp01((t - (reach - 0.2)) / 0.2) * (1 - clamp01((t - (add - 0.4)) / 0.3));
    frame.pointer.travel = clamp01((t - reach) / (press - 0.1 - reach));
    frame.pointer.click = t >= press && t <= press + 0.35 ? (t - press) / 0.35 : 0;

    const double fall = clamp01((t - drop) / (snapped - drop));
    frame.badgeShift = -4 - 46 * (1 - backOut(fall));
    const double pulse =
        t >= snapped && t <= snapped + 0.25 ? 1 + 0.18 * std::sin(4 * std::numbers::pi * (t - snapped)) : 1;
    const double shrink = clamp01((t - (snapped + 0.35)) / 0.35);
    frame.badgeScale = pulse - 0.3 * shrink;
    frame.badgeOpacity = (1 - shrink) * clamp01((t - drop) / 0.15);

    const double added = backOut((t - add) / 0.4);
    frame.chipScale = 0.8 + 0.2 * added;
    frame.chipOpacity = clamp01(added);
    frame.opacity = tourFade(t, period);
    return frame;
}

} // namespace halvenmoor
