#include "HalvenmoorCore/model/TourHomeScene.h"

#include <cmath>
#include <numbers>

#include "HalvenmoorCore/model/TourMotion.h"

namespace halvenmoor {

TourHomeScene::Frame TourHomeScene::at(double t) {
    t = clampedSceneTime(t);
    Frame frame;
    frame.focus = clamp01((t - 1.5) / 0.3);
    if (t >= 1.5 && t <= 1.9) {
        frame.swell = 1 + 0.08 * std::sin(std::numbers::pi * (t - 1.5) / 0.4);
    }
    frame.noSocial = easeOut((t - 1.0) / 0.5);
    frame.deepWork = easeOut((t - 2.4) / 0.5);
    frame.opacity = tourFade(t, period);
    return frame;
}

} // namespace halvenmoor
