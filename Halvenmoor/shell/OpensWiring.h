#pragma once

#include "Halvenmoor/opens/OpenControl.h"

namespace halvenmoor {

class AppEnvironment;

// What the open controls ask of the app.
OpenControlServices openControlServices(AppEnvironment& environment);

} // namespace halvenmoor
