#pragma once

// A clock for tests: it stands still until a test moves it, and a wait moves
// both its readings on at once instead of waiting.

#include <chrono>
#include <vector>

#include "HalvenmoorCore/support/Clock.h"

namespace halvenmoor::testing {

// Monday 2 March 2026, 09:00:00 UTC.
inline Date monday0900() {
    return Date::fromUnix(1772442000);
}

class FakeClock final : public Clock {
  public:
    explicit FakeClock(Date start = monday0900()) : current(start) {}

    Date now() const override { return current; }
    Monotonic monotonicNow() const override { return monotonic; }
    void sleep(std::chrono::milliseconds duration) override {
        sleeps.push_back(duration);
        monotonic += duration;
        current += std::chrono::duration<double>(duration).count();
    }

    // Moves both readings on.
    void advance(double seconds) {
        current += seconds;
        monotonic += std::chrono::duration_cast<Monotonic::duration>(std::chrono::duration<double>(seconds));
    }

    // Set the wall clock alone to stand for a change of the system's time.
    Date current;
    Monotonic monotonic{};
    std::vector<std::chrono::milliseconds> sleeps; // every wait asked for, in order
};

} // namespace halvenmoor::testing
