#pragma once

#include <QString>

#include "HalvenmoorCore/model/OnboardingFlow.h"

namespace halvenmoor {

// What the onboarding window's bottom bar shows for a step, and the window's
// other choices that follow from the step alone. Pure: tested without a
// display.
struct OnboardingFooter {
    enum class Action {
        none,              // no button: the screen carries its own
        next,              // move on
        saveReasonAndNext, // the reason and goals for the block page, then on
        applyPlanAndNext,  // the plan's blocks, then on
        lockWithPassword,  // the child plan and the parent password
        continueWithLock,  // the child plan, the settings locked again at once
        lockPlanAndNext,   // the plan's timer lock (once tested), then on
    };

    Action action = Action::none;
    QString label;         // the English key, looked up in "Onboarding"
    bool primary = true;   // the accent button; else the plain secondary one
    bool returnKey = true; // Return presses it
    bool enabled = true;

    bool operator==(const OnboardingFooter&) const = default;

    // `settingsLockSet`: the settings lock is not none; `anyBrowserConnected`:
    // some installed browser is connected now.
    static OnboardingFooter of(const OnboardingFlow& flow, bool settingsLockSet, bool anyBrowserConnected);
};

// The window's top bar and backdrop for a step.
struct OnboardingChrome {
    bool showsStage = false; // the demo stage instead of a step screen
    bool showsSky = false;
    bool hidesProgress = false;
    bool canGoBack = false;
    double progressWidth = 3; // of the 200-point track
    // The glow behind the step: its centre and strength.
    double emberX = 0.3, emberY = 1.08, emberStrength = 0.1;

    bool operator==(const OnboardingChrome&) const = default;

    static OnboardingChrome of(const OnboardingFlow& flow);
};

} // namespace halvenmoor
