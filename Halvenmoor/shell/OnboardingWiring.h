#pragma once

#include "Halvenmoor/onboarding/OnboardingServices.h"

namespace halvenmoor {

class AppEnvironment;
class BrowserViewSource;

// What the onboarding window gets of the app: the real blocks and settings
// lock stores, the browser blocker's connections and rows, the block page's
// notice and the desktop's way of opening an address with a chosen browser.
OnboardingServices onboardingServices(AppEnvironment& environment, BrowserViewSource& browserViews);

} // namespace halvenmoor
