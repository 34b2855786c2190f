#pragma once

#include "Halvenmoor/settings/Uninstaller.h"

namespace halvenmoor {

class AppEnvironment;

// What the uninstaller asks of the app: the lock questions, the daemon's
// queue and the login agent.
UninstallServices uninstallServices(AppEnvironment& environment);

} // namespace halvenmoor
