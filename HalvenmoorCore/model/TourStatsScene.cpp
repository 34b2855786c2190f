#include "HalvenmoorCore/model/TourStatsScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "HalvenmoorCore/model/TourMotion.h"

namespace halvenmoor {

TourStatsScene::Frame TourStatsScene::at(double t) {
    t = clampedSceneTime(t);
    Frame frame;
    const double grow = easeOut((t - 0.3) / 1.7);
    frame.weekShown = static_cast<double>(wholeNumberBelow(weekSeconds * grow / 600)) * 600;

    const auto peak = std::max_element(hours.begin(), hours.end());
    const double largest = *peak;
    for (std::size_t i = 0; i < hours.size(); ++i) {
        const double grown = easeOut((t - (0.3 + 0.12 * static_cast<double>(i))) / 0.6);
        frame.barHeights[i] = std::max(grown * hours[i] * tallestBar / largest, 6.0);
        if (hours[i] <= 0) {
            frame.barOpacity[i] = 0.1;
        } else {
            frame.barOpacity[i] = &hours[i] == &*peak ? 1.0 : 0.28;
        }
    }

    if (t > 3.0) {
        frame.streak = streakDays;
    } else if (t > 1.8) {
        frame.streak = wholeNumberBelow(static_cast<double>(streakDays) * (t - 1.8) / 1.2);
    }
    if (t >= 3 && t <= 3.3) {
        frame.streakScale = 1 + 0.12 * std::sin(std::numbers::pi * (t - 3) / 0.3);
    }
    frame.kept =
        std::min<std::int64_t>(wholeNumberBelow(static_cast<double>(sessions) * clamp01(t - 0.6)), sessions);
    frame.opacity = tourFade(t, period);
    return frame;
}

} // namespace halvenmoor
