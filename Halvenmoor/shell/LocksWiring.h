#pragma once

#include "Halvenmoor/locks/LockSheetModel.h"
#include "Halvenmoor/locks/SettingsLockScreens.h"
#include "Halvenmoor/locks/UnlockSheetModel.h"

namespace halvenmoor {

class AppEnvironment;

// What the lock sheet asks of the app.
LockSheetServices lockSheetServices(AppEnvironment& environment);
// What the unlock sheets ask of the app.
UnlockSheetServices unlockSheetServices(AppEnvironment& environment);
// What the settings lock screens ask of the app.
SettingsLockServices settingsLockServices(AppEnvironment& environment);

} // namespace halvenmoor
