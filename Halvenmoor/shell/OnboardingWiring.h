#pragma once

#include <QSettings>

#include "Halvenmoor/onboarding/OnboardingServices.h"
#include "Halvenmoor/settings/SettingsView.h"

namespace halvenmoor {

class AppEnvironment;
class BrowserBlocker;
class BrowserViewSource;
class RootGate;

// The first installed browser a lock leaves open: one that runs read in
// every copy, private windows too, or else one that is connected and
// doesn't run. None while every connected browser that runs hides its
// private windows somewhere.
std::optional<Browser> browserReadyForALock(const BrowserBlocker& blocker);
// Whether an installed browser runs connected, but hides its private windows
// from its extension in some copy.
bool hidesPrivateWindows(const BrowserBlocker& blocker);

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
