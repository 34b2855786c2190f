#include "HalvenmoorCore/model/OnboardingAnswers.h"

#include "HalvenmoorCore/support/EnumNames.h"

namespace halvenmoor {

namespace {

constexpr EnumNames<OnboardingAudience, 2> audienceNames{"OnboardingAudience", {"me", "child"}};

} // namespace

std::string_view rawValue(OnboardingAudience audience) {
    return audienceNames.rawText(audience);
}

std::optional<OnboardingAudience> onboardingAudienceFromRaw(std::string_view raw) {
    return audienceNames.parseRaw(raw);
}

Json toJson(OnboardingAudience audience, const JsonCodec&) {
    return audienceNames.toJson(audience);
}

void fromJson(const Json& json, OnboardingAudience& audience, const JsonCodec&) {
    audience = audienceNames.fromJson(json);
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
