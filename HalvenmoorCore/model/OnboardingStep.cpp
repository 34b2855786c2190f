/*
 * Names the first-run screens and lays out their order for each audience. Both flows open with
 * language and who and close with demo, shield, tryIt and done; what lies between depends on the
 * audience and, for a child, on isAdmin.
 */
#include "HalvenmoorCore/model/OnboardingStep.h"

#include "HalvenmoorCore/support/EnumNames.h"

namespace halvenmoor {

namespace {

// Texts pair with enumerators by position, so a new step goes into both lists at the same place
// and raises onboardingStepCount.
constexpr EnumNames<OnboardingStep, onboardingStepCount> stepNames{
    "OnboardingStep",
    {"language",   "who",           "time",           "age",          "hours",     "reckoning",
     "days",       "pulls",         "worseThanDeath", "goals",        "theReturn", "reason",
     "plan",       "childFigureA",  "childSaying",    "childFigureB", "childAge",  "childAccount",
     "childPulls", "childPassword", "demo",           "shield",       "tryIt",     "done"}};

} // namespace

std::string_view rawValue(OnboardingStep step) {
    return stepNames.rawText(step);
}

std::optional<OnboardingStep> onboardingStepFromRaw(std::string_view raw) {
    return stepNames.parseRaw(raw);
}

std::vector<OnboardingStep> onboardingSteps(OnboardingAudience audience, bool isAdmin) {
    using S = OnboardingStep;
    if (audience == OnboardingAudience::me) {
        return {S::language, S::who,   S::time,           S::age,   S::hours,     S::reckoning,
                S::days,     S::pulls, S::worseThanDeath, S::goals, S::theReturn, S::reason,
                S::plan,     S::demo,  S::shield,         S::tryIt, S::done};
    }
    std::vector<S> steps{S::language, S::who, S::childFigureA, S::childSaying, S::childFigureB, S::childAge};
    // childAccount has to sit between childAge and childPulls, so the list is built in parts: 6 +
    // 6 steps, or 6 + 1 + 6 with it.
    if (isAdmin) {
        steps.push_back(S::childAccount);
    }
    for (const S step : {S::childPulls, S::childPassword, S::demo, S::shield, S::tryIt, S::done}) {
        steps.push_back(step);
    }
    return steps;
}

} // namespace halvenmoor
