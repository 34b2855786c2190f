#pragma once

#include "Halvenmoor/notch/NotchController.h"
#include "Halvenmoor/notch/NotchModel.h"

namespace halvenmoor {

class AppEnvironment;

// What the notch's model asks of the app: its blocks, and starting and
// ending sessions.
NotchModel::Services notchModelServices(AppEnvironment& environment);
// What the island's controller and view ask of the app.
NotchController::Services notchControllerServices(AppEnvironment& environment);

} // namespace halvenmoor
