#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "HalvenmoorCore/model/OnboardingGoal.h"
#include "HalvenmoorCore/model/OnboardingPull.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// Who the blocker is set up for.
enum class OnboardingAudience { me, child };

std::string_view rawValue(OnboardingAudience audience);
std::optional<OnboardingAudience> onboardingAudienceFromRaw(std::string_view raw);

Json toJson(OnboardingAudience audience, const JsonCodec&);
void fromJson(const Json& json, OnboardingAudience& audience, const JsonCodec&);

// The first-run questionnaire's answers; a new questionnaire starts from the
// values below. Kept as JSON so an interrupted onboarding resumes.
struct OnboardingAnswers {
    OnboardingAudience audience = OnboardingAudience::me;
    std::int64_t childAge = 10;
    std::optional<std::int64_t> lockDays = 1; // none: the plan gets no timer lock
    std::int64_t age = 25;
    std::int64_t hours = 4; // hours a day lost to distractions
    std::set<OnboardingPull> pulls;
    std::set<OnboardingGoal> goals;
    std::string reason;

    bool operator==(const OnboardingAnswers&) const = default;
};

// "lockDays" is left out when absent.
Json toJson(const OnboardingAnswers& answers, const JsonCodec& codec);
// Strict: every key but "lockDays" is required, and a missing or null
// "lockDays" reads as absent rather than as the start value.
void fromJson(const Json& json, OnboardingAnswers& answers, const JsonCodec& codec);

} // namespace halvenmoor
