#include "HalvenmoorCore/model/OnboardingGoal.h"

namespace halvenmoor {

namespace {

constexpr std::array<std::string_view, 8> goalNames{"focus", "work",  "study",  "sleep",
                                                    "quran", "salah", "family", "health"};

} // namespace

std::string_view rawValue(OnboardingGoal goal) {
    return goalNames[static_cast<std::size_t>(goal)];
}

std::optional<OnboardingGoal> onboardingGoalFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < goalNames.size(); ++i) {
        if (goalNames[i] == raw) {
            return static_cast<OnboardingGoal>(i);
        }
    }
    return std::nullopt;
}

Json toJson(OnboardingGoal goal, const JsonCodec&) {
    return Json(std::string(rawValue(goal)));
}

void fromJson(const Json& json, OnboardingGoal& goal, const JsonCodec&) {
    goal = static_cast<OnboardingGoal>(decodeRawText(json, goalNames, "OnboardingGoal"));
}

} // namespace halvenmoor
