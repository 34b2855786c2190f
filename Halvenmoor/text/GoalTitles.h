#pragma once

// The shown titles of the onboarding goals, looked up in the "Onboarding"
// table each time they are read, so they follow the app's language at once.

#include <vector>

#include <QString>

#include "HalvenmoorCore/model/OnboardingGoal.h"

namespace halvenmoor {

QString goalTitle(OnboardingGoal goal);

// The titles in the order given, duplicates kept, joined by two spaces, a
// middle dot and two spaces; empty for no goals.
QString joinedGoalTitles(const std::vector<OnboardingGoal>& goals);

} // namespace halvenmoor
