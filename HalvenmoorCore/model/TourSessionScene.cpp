#include "HalvenmoorCore/model/TourSessionScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvenmoor {

TourSessionScene::Frame TourSessionScene::at(double t) const {
    t = clampedSceneTime(t);
    Frame frame;
    frame.firm = t >= pick;
    frame.remaining = length - speed * std::max(0.0, t - begin - 0.5);
    frame.fraction = easeOut((t - begin) / 0.5) * std::clamp(frame.remaining / length, 0.0, 1.0);
    if (t >= pick && t <= pick + 0.25) {
        frame.firmScale = 1 + 0.06 * std::sin(4 * std::numbers::pi * (t - pick));
    }
    frame.pointer.visible = clamp01((t - (reach - 0.2)) / 0.2) * (1 - clamp01((t - (begin + 0.4)) / 0.3));
    frame.pointer.travel = clamp01((t - reach) / (pick - 0.1 - reach));
    frame.pointer.click = t >= pick && t <= pick + 0.35 ? (t - pick) / 0.35 : 0;
    frame.opacity = tourFade(t, period);
    return frame;
}

} // namespace halvenmoor
