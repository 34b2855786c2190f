#pragma once

#include <QString>

namespace halvenmoor {

// A length in whole minutes and hours, looked up ("25 min", "1 h 30 min"):
// the seconds are rounded down to whole minutes.
QString formatDuration(double seconds);

} // namespace halvenmoor
