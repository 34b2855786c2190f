#pragma once

#include "Halvenmoor/control/ControlServices.h"

namespace halvenmoor {

class AppEnvironment;

// What the AI connector's server asks of the app: the same stores, lock
// questions and session start as the app's windows.
ControlServices controlServices(AppEnvironment& environment);

} // namespace halvenmoor
