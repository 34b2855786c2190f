#pragma once

// The child path's steps: the figures, the account warning and the parent
// password.

#include "Halvenmoor/onboarding/ScreenPieces.h"
#include "HalvenmoorCore/model/OnboardingFigure.h"

namespace halvenmoor {

QWidget* figureScreen(const OnboardingFigure& figure, const QString& line);
QWidget* adminAccountScreen(const OnboardingScreenContext& context);
QWidget* parentPasswordScreen(const OnboardingScreenContext& context);

} // namespace halvenmoor
