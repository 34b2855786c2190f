#include "daemon/SystemClock.h"

namespace halvenmoor {

Date SystemClock::now() const { return Date::now(); }

} // namespace halvenmoor
