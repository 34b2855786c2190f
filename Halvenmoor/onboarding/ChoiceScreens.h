#pragma once

// The pulls, goals, reason and plan steps.

#include "Halvenmoor/onboarding/ScreenPieces.h"

namespace halvenmoor {

QWidget* pullsGrid(const OnboardingScreenContext& context);
QWidget* goalsGrid(const OnboardingScreenContext& context);
QWidget* reasonField(const OnboardingScreenContext& context);
QWidget* planList(const OnboardingScreenContext& context);
// The first 140 characters (as the user sees them) of a reason.
QString limitedReason(const QString& reason);

} // namespace halvenmoor
