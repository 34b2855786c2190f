#include "HalvenmoorCore/model/TourMotion.h"

#include <algorithm>
#include <cmath>

#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

double easeOut(double progress) {
    const double rest = 1 - clamp01(progress);
    return 1 - rest * rest * rest;
}

double smoothStep(double progress) {
    const double p = clamp01(progress);
    return p * p * (3 - 2 * p);
}

double backOut(double progress) {
    const double p = clamp01(progress) - 1;
    return 1 + 2.70158 * p * p * p + 1.70158 * p * p;
}

double tourFade(double t, double period) {
    t = clampedSceneTime(t);
    const double fadeIn = clamp01(t / 0.3);
    const double d = (t - (period - 0.4)) / 0.4;
    if (d <= 0) {
        return fadeIn;
    }
    if (d > 1) {
        return 0;
    }
    return std::min(fadeIn, 1 - d);
}

double tourSceneTime(double elapsed, double period) {
    elapsed = clampedSceneTime(elapsed);
    if (elapsed < 0 || !(period > 0)) {
        return 0;
    }
    const double t = std::fmod(elapsed, period);
    // A remainder that rounds up to the period itself starts the next loop.
    return t < period ? t : 0;
}

double typingEnd(std::string_view text, double start) {
    return typingEnd(characterCount(text), start);
}

std::string typedPrefix(std::string_view text, double time, double start) {
    const std::size_t typed = keystrokesBy(time, characterCount(text), start);
    CharacterScanner characters(text);
    std::size_t length = 0;
    for (std::size_t i = 0; i < typed; ++i) {
        const auto character = characters.next();
        if (!character) {
            break;
        }
        length = static_cast<std::size_t>(character->data() - text.data()) + character->size();
    }
    return std::string(text.substr(0, length));
}

TourPointerPlacement placePointer(const TourPointer& pointer, TourOffset from, TourOffset at,
                                  bool rightToLeft) {
    const double eased = smoothStep(pointer.travel);
    const double sign = rightToLeft ? -1 : 1;
    TourPointerPlacement placement;
    placement.tip = {(from.x + (at.x - from.x) * eased) * sign, from.y + (at.y - from.y) * eased};
    placement.opacity = clamp01(pointer.visible);
    placement.ring = pointer.click > 0;
    if (placement.ring) {
        const double click = std::min(pointer.click, 1.0);
        placement.ringCentre = {at.x * sign, at.y};
        placement.ringSide = 12 + 18 * click;
        placement.ringOpacity = (1 - click) * 0.4;
    }
    return placement;
}

double switchKnobOffset(double on, double height, bool rightToLeft) {
    const double width = 1.75 * height;
    return (rightToLeft ? -1 : 1) * (width - height) * (clamp01(on) - 0.5);
}

} // namespace halvenmoor
