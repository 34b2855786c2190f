#pragma once

// The screens of the flow's steps, built afresh each time a step shows; the
// window gives them their margins and scroll view. Each follows the model
// (and the services it reads) while it lives.

#include <QWidget>

#include "Halvenmoor/onboarding/ScreenPieces.h"

namespace halvenmoor {

// The screen of a step; none for the demo and shield steps, which show the stage.
QWidget* onboardingScreen(const OnboardingScreenContext& context);

// The language and audience steps.
QWidget* languageScreen(const OnboardingScreenContext& context);
QWidget* audienceCards(const OnboardingScreenContext& context);

} // namespace halvenmoor
