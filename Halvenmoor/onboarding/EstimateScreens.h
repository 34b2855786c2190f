#pragma once

// The estimate steps: the time, age, hours, reckoning and return screens.

#include <cstdint>
#include <optional>

#include "Halvenmoor/onboarding/ScreenPieces.h"
#include "HalvenmoorCore/model/OnboardingQuote.h"

namespace halvenmoor {

// The time step's verse and line.
QWidget* timeScreen(const std::optional<OnboardingQuote>& quote, const QString& line);
QWidget* numberStepper(const OnboardingScreenContext& context, std::int64_t OnboardingAnswers::*field,
                       std::int64_t low, std::int64_t high);
QWidget* hoursStepper(const OnboardingScreenContext& context);
QWidget* reckoningScreen(const OnboardingScreenContext& context);
QWidget* returnScreen(const OnboardingScreenContext& context);
// The unit word of "%lld hours" for a total, the number taken out exactly
// as the lookup wrote it.
QString hoursUnitWord(std::int64_t total);
QWidget* hoursCount(std::int64_t total);

} // namespace halvenmoor
