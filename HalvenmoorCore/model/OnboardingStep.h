#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/model/OnboardingAnswers.h"

namespace halvenmoor {

// The screens of the first-run flow; the raw text is the case name.
enum class OnboardingStep {
    language,
    who,
    time,
    age,
    hours,
    reckoning,
    days,
    pulls,
    worseThanDeath,
    goals,
    theReturn,
    reason,
    plan,
    childFigureA,
    childSaying,
    childFigureB,
    childAge,
    childAccount,
    childPulls,
    childPassword,
    demo,
    shield,
    tryIt,
    done,
};

inline constexpr std::size_t onboardingStepCount = 24;

std::string_view rawValue(OnboardingStep step);
std::optional<OnboardingStep> onboardingStepFromRaw(std::string_view raw);

// The steps of an audience, in order: 17 for oneself; 13 for a child, or 12
// when the user is no administrator (the account warning is left out).
std::vector<OnboardingStep> onboardingSteps(OnboardingAudience audience, bool isAdmin);

} // namespace halvenmoor
