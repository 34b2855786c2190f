#pragma once

// The shown title and description of each onboarding pull, looked up in the
// "Onboarding" table each time they are read, so they follow the app's
// language at once. The title also names the block the plan makes for it.

#include <cstddef>

#include <QString>

#include "HalvenmoorCore/model/OnboardingPull.h"

namespace halvenmoor {

QString pullTitle(OnboardingPull pull);
QString pullDetail(OnboardingPull pull);

// The adult pull's description for a count of listed sites, the count written
// with the language's grouping.
QString adultPullDetail(std::size_t sites);

} // namespace halvenmoor
