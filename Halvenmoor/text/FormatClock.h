#pragma once

#include <QString>

namespace halvenmoor {

// A countdown clock: the seconds rounded up (negative counts as 0), "04:59"
// below an hour, "1:02:03" from an hour on. Plain ASCII, never looked up.
QString formatClock(double seconds);

} // namespace halvenmoor
