#pragma once

#include "Halvenmoor/schedules/SchedulesView.h"

namespace halvenmoor {

class AppEnvironment;

// What the schedules screen asks of the app; `over` is the window the
// settings unlock opens over.
SchedulesServices schedulesServices(AppEnvironment& environment, QWidget* over);

} // namespace halvenmoor
