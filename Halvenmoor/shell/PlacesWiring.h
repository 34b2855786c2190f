#pragma once

#include "Halvenmoor/places/PlaceLockForm.h"

namespace halvenmoor {

class AppEnvironment;

// What the place lock form asks of the app.
PlaceLockServices placeLockServices(AppEnvironment& environment);

} // namespace halvenmoor
