#pragma once

// A clock the test moves by hand, for everything that asks the daemon's
// Clock for the time.

#include "daemon/Clock.h"

namespace halvenmoor::testing {

// Monday 2 March 2026, 09:00:00 UTC.
inline Date monday0900() {
    return Date::fromUnix(1772442000);
}

class FakeClock final : public Clock {
  public:
    explicit FakeClock(Date start = monday0900()) : current(start) {}
    Date now() const override { return current; }
    void advance(double seconds) { current += seconds; }

    Date current;
};

} // namespace halvenmoor::testing
