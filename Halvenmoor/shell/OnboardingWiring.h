#pragma once

#include <QSettings>

#include "Halvenmoor/onboarding/OnboardingServices.h"
#include "Halvenmoor/settings/SettingsView.h"

namespace halvenmoor {

class AppEnvironment;
class BrowserViewSource;
class RootGate;

// What the onboarding window gets of the app: the real blocks and settings
// lock stores, the browser blocker's connections and rows, the block page's
// notice and the desktop's way of opening an address with a chosen browser.
OnboardingServices onboardingServices(AppEnvironment& environment, BrowserViewSource& browserViews);

} // namespace halvenmoor

namespace halvenmoor {

// The flow the root gate shows under `gate`; when it ends the gate looks
// again and shows the main window.
QWidget* makeOnboardingFlow(OnboardingServices services, QWidget* gate);

// The settings page's redo-onboarding section; its press makes `gate` show
// the flow again.
SettingsServices::Maker onboardingRedoMaker(QSettings& defaults, RootGate* gate);

} // namespace halvenmoor
