#include "Halvenmoor/onboarding/OnboardingFooter.h"

#include <algorithm>

#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

OnboardingFooter OnboardingFooter::of(const OnboardingFlow& flow, bool settingsLockSet,
                                      bool anyBrowserConnected) {
    using S = OnboardingStep;
    using A = Action;
    auto primary = [](A action, const char* label, bool enabled = true) {
        return OnboardingFooter{action, QString::fromUtf8(label), true, true, enabled};
    };
    switch (flow.step()) {
    case S::language:
    case S::who:
    case S::done:
        return OnboardingFooter{A::none, {}, true, false, false};
    case S::reason:
        return primary(A::saveReasonAndNext,
                       trimmedWhitespace(flow.answers().reason).empty() ? "Skip" : "Continue");
    case S::plan:
        return primary(A::applyPlanAndNext, flow.activePulls().empty() ? "Continue" : "Turn on my plan");
    case S::childAccount:
        return primary(A::next, "Continue anyway");
    case S::childPassword:
        if (settingsLockSet) {
            return primary(A::continueWithLock, "Continue");
        }
        return primary(A::lockWithPassword, "Lock it", flow.passwordIsValid() && !flow.activePulls().empty());
    case S::demo:
        if (flow.filmEnded()) {
            return primary(A::next, "Continue");
        }
        return OnboardingFooter{A::next, QStringLiteral("Skip"), false, true, true};
    case S::tryIt:
        if (flow.testStillPasses(anyBrowserConnected)) {
            return primary(A::lockPlanAndNext, "Continue");
        }
        return OnboardingFooter{A::lockPlanAndNext,
                                anyBrowserConnected ? QStringLiteral("Skip the test")
                                                    : QStringLiteral("Skip"),
                                false, false, true};
    default:
        return primary(A::next, "Continue", flow.canContinue());
    }
}

OnboardingChrome OnboardingChrome::of(const OnboardingFlow& flow) {
    using S = OnboardingStep;
    const S step = flow.step();
    OnboardingChrome chrome;
    chrome.showsStage = step == S::demo || step == S::shield;
    chrome.showsSky = step == S::language || step == S::done;
    chrome.hidesProgress = chrome.showsSky || step == S::who || chrome.showsStage;
    chrome.canGoBack = step != S::language && step != S::done && !(step == S::demo && !flow.filmEnded());
    const double p = static_cast<double>(flow.position());
    const double last = static_cast<double>(flow.steps().size()) - 1;
    chrome.progressWidth = std::max(3.0, last > 0 ? 200 * p / last : 0);
    chrome.emberX = 0.3 + (last > 0 ? 0.4 * p / last : 0);
    switch (step) {
    case S::time:
    case S::days:
    case S::worseThanDeath:
    case S::childSaying:
        chrome.emberY = 0.6;
        chrome.emberStrength = 0.07;
        break;
    case S::reckoning:
        chrome.emberStrength = 0.04;
        break;
    case S::theReturn:
    case S::done:
        chrome.emberStrength = 0.2;
        break;
    case S::demo:
    case S::shield:
        chrome.emberStrength = 0.14;
        break;
    default:
        break;
    }
    return chrome;
}

} // namespace halvenmoor
