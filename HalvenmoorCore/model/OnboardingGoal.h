#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// What the time freed by the blocker is for; the raw text is the case name.
enum class OnboardingGoal { focus, work, study, sleep, quran, salah, family, health };

inline constexpr std::array<OnboardingGoal, 8> allOnboardingGoals{
    OnboardingGoal::focus, OnboardingGoal::work,  OnboardingGoal::study,  OnboardingGoal::sleep,
    OnboardingGoal::quran, OnboardingGoal::salah, OnboardingGoal::family, OnboardingGoal::health};

std::string_view rawValue(OnboardingGoal goal);
std::optional<OnboardingGoal> onboardingGoalFromRaw(std::string_view raw);

Json toJson(OnboardingGoal goal, const JsonCodec&);
void fromJson(const Json& json, OnboardingGoal& goal, const JsonCodec&);

} // namespace halvenmoor
