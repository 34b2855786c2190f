#pragma once

#include "Halvenmoor/sessions/SessionServices.h"

namespace halvenmoor {

class AppEnvironment;

// What starting and ending sessions from the app's windows needs.
SessionServices sessionServices(AppEnvironment& environment);

} // namespace halvenmoor
