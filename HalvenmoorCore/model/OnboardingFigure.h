#pragma once

#include <cstdint>
#include <string>

namespace halvenmoor {

// A figure from an outside study that the onboarding shows. `line` is the key
// of the sentence that goes with it in the onboarding's text table.
struct OnboardingFigure {
    std::int64_t value = 0;
    bool isPercent = false; // shown with a percent sign
    std::string line;
    std::string source; // organisation, title and year, in one line
    std::string link;   // web address of the study

    bool operator==(const OnboardingFigure&) const = default;

    // The age at which teenagers first saw pornography, on average.
    static const OnboardingFigure& firstSeen();
    // The share of teenagers who first came upon it by accident.
    static const OnboardingFigure& byAccident();
};

} // namespace halvenmoor
