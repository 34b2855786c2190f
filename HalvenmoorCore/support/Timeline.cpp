#include "HalvenmoorCore/support/Timeline.h"

#include <algorithm>
#include <cmath>

namespace halvenmoor {

double clampedSceneTime(double seconds) {
    if (std::isnan(seconds)) {
        return 0;
    }
    return std::clamp(seconds, -sceneTimeLimit, sceneTimeLimit);
}

double clamp01(double x) {
    if (std::isnan(x)) {
        return 0;
    }
    return std::clamp(x, 0.0, 1.0);
}

std::int64_t wholeNumberBelow(double x) {
    return static_cast<std::int64_t>(std::floor(clampedSceneTime(x)));
}

bool inEvenPeriod(double seconds, double period) {
    return wholeNumberBelow(clampedSceneTime(seconds) / period) % 2 == 0;
}

namespace {

// One coordinate of the cubic Bézier from 0 to 1 with control values a and b.
double bezier(double s, double a, double b) {
    const double r = 1 - s;
    return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
}

} // namespace

double TimingCurve::operator()(double progress) const {
    // NaN fails both tests and would fail every halving: it is the start.
    if (!(progress > 0)) {
        return 0;
    }
    if (progress >= 1) {
        return 1;
    }
    double low = 0;
    double high = 1;
    for (int halving = 0; halving < 24; ++halving) {
        const double middle = (low + high) / 2;
        if (bezier(middle, x1, x2) < progress) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return bezier((low + high) / 2, y1, y2);
}

double typingEnd(std::size_t characters, double start) {
    double end = start;
    for (std::size_t i = 0; i < characters; ++i) {
        end += typingDelays[i % typingDelays.size()];
    }
    return end;
}

std::size_t keystrokesBy(double time, std::size_t characters, double start) {
    time = clampedSceneTime(time);
    // The same running sum as typingEnd, so the last keystroke falls exactly
    // at the end it reports.
    double fallsAt = start;
    std::size_t count = 0;
    while (count < characters) {
        fallsAt += typingDelays[count % typingDelays.size()];
        if (fallsAt > time) {
            break;
        }
        ++count;
    }
    return count;
}

} // namespace halvenmoor
