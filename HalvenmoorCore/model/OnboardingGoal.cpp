#include "HalvenmoorCore/model/OnboardingGoal.h"

#include "HalvenmoorCore/support/EnumNames.h"

namespace halvenmoor {

namespace {

constexpr EnumNames<OnboardingGoal, 8> goalNames{
    "OnboardingGoal", {"focus", "work", "study", "sleep", "quran", "salah", "family", "health"}};

} // namespace

std::string_view rawValue(OnboardingGoal goal) {
    return goalNames.rawText(goal);
}

std::optional<OnboardingGoal> onboardingGoalFromRaw(std::string_view raw) {
    return goalNames.parseRaw(raw);
}

Json toJson(OnboardingGoal goal, const JsonCodec&) {
    return goalNames.toJson(goal);
}

void fromJson(const Json& json, OnboardingGoal& goal, const JsonCodec&) {
    goal = goalNames.fromJson(json);
}

} // namespace halvenmoor
