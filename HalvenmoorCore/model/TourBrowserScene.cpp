#include "HalvenmoorCore/model/TourBrowserScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvenmoor {

double dotSwell(double progress) {
    return progress > 0 && progress < 1 ? 1 + 0.5 * std::sin(std::numbers::pi * progress) : 1;
}

TourBrowserScene::Frame TourBrowserScene::at(double t) const {
    t = clampedSceneTime(t);
    Frame frame;
    const std::int64_t gone = wholeNumberBelow(std::max(t - closing - 0.3, 0.0) / 0.6);
    frame.secondsLeft = std::max<std::int64_t>(10 - gone, 1);
    frame.warning = easeOut((t - closing) / 0.35);
    frame.chromeDot = clamp01((t - connected) / 0.25);
    frame.chromeDotScale = dotSwell(frame.chromeDot);
    if (t >= press && t <= press + 0.2) {
        frame.buttonScale = 1 - 0.06 * std::sin(std::numbers::pi * (t - press) / 0.2);
    }
    frame.asking = t >= press;
    frame.buttonOpacity = frame.asking ? 0.7 : 1;
    frame.connected = t >= connected;
    const double fadeOut = 1 - clamp01((t - (connected - 0.3)) / 0.25);
    frame.pointer.visible = clamp01((t - (reach - 0.2)) / 0.2) * fadeOut;
    frame.pointer.travel = clamp01((t - reach) / (press - 0.1 - reach));
    frame.pointer.click = t >= press && t <= press + 0.35 ? (t - press) / 0.35 : 0;
    frame.opacity = tourFade(t, period);
    return frame;
}

} // namespace halvenmoor
