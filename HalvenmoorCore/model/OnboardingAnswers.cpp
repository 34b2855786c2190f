#include "HalvenmoorCore/model/OnboardingAnswers.h"

namespace halvenmoor {

namespace {

constexpr std::array<std::string_view, 2> audienceNames{"me", "child"};

} // namespace

std::string_view rawValue(OnboardingAudience audience) {
    return audienceNames[static_cast<std::size_t>(audience)];
}

std::optional<OnboardingAudience> onboardingAudienceFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < audienceNames.size(); ++i) {
        if (audienceNames[i] == raw) {
            return static_cast<OnboardingAudience>(i);
        }
    }
    return std::nullopt;
}

Json toJson(OnboardingAudience audience, const JsonCodec&) {
    return Json(std::string(rawValue(audience)));
}

void fromJson(const Json& json, OnboardingAudience& audience, const JsonCodec&) {
    audience = static_cast<OnboardingAudience>(decodeRawText(json, audienceNames, "OnboardingAudience"));
}

Json toJson(const OnboardingAnswers& answers, const JsonCodec& codec) {
    return JsonObjectWriter(codec)
        .put("audience", answers.audience)
        .put("childAge", answers.childAge)
        .putIfPresent("lockDays", answers.lockDays)
        .put("age", answers.age)
        .put("hours", answers.hours)
        .put("pulls", answers.pulls)
        .put("goals", answers.goals)
        .put("reason", answers.reason)
        .done();
}

void fromJson(const Json& json, OnboardingAnswers& answers, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "OnboardingAnswers");
    OnboardingAnswers read;
    read.audience = reader.required<OnboardingAudience>("audience");
    read.childAge = reader.required<std::int64_t>("childAge");
    read.lockDays = reader.optional<std::int64_t>("lockDays");
    read.age = reader.required<std::int64_t>("age");
    read.hours = reader.required<std::int64_t>("hours");
    read.pulls = reader.required<std::set<OnboardingPull>>("pulls");
    read.goals = reader.required<std::set<OnboardingGoal>>("goals");
    read.reason = reader.required<std::string>("reason");
    // Only a complete reading replaces the answers.
    answers = std::move(read);
}

} // namespace halvenmoor
