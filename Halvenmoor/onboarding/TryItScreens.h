#pragma once

// The try-it and done steps.

#include "Halvenmoor/onboarding/ScreenPieces.h"

namespace halvenmoor {

QWidget* tryItScreen(const OnboardingScreenContext& context);
QWidget* doneScreen(const OnboardingScreenContext& context);

} // namespace halvenmoor
