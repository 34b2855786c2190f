#pragma once

// The shown titles of the onboarding pulls, looked up in the "Onboarding"
// table each time they are read, so they follow the app's language at once.
// A pull's title also names the block the plan makes for it.

#include <QString>

#include "HalvenmoorCore/model/OnboardingPull.h"

namespace halvenmoor {

QString pullTitle(OnboardingPull pull);

} // namespace halvenmoor
