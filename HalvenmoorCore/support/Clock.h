#pragma once

// Where every part reads the time: the wall clock for moments that are kept,
// compared with schedules and shown, a monotonic reading for waits and
// intervals, which no change of the wall clock moves, and a continuous
// reading for waits that must also run on while the machine sleeps.

#include <chrono>

#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// The time since boot, the time the machine slept included (CLOCK_BOOTTIME).
// Only differences between readings mean anything.
struct BootClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<BootClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
};

class Clock {
  public:
    using Monotonic = std::chrono::steady_clock::time_point;
    using Continuous = BootClock::time_point;

    virtual ~Clock() = default;

    // The wall-clock time. Asked afresh whenever the time is needed; an
    // answer is never kept between operations.
    virtual Date now() const = 0;
    // A reading that never goes back; only differences between readings mean
    // anything. The system's, unless a clock made for tests says otherwise.
    virtual Monotonic monotonicNow() const { return std::chrono::steady_clock::now(); }
    // A reading that goes on counting while the machine sleeps, so a wait
    // measured on it ends at its time even across a sleep. The system's,
    // unless a clock made for tests says otherwise.
    virtual Continuous continuousNow() const { return BootClock::now(); }
    // Waits for the duration on the monotonic clock; a clock made for tests
    // moves itself on instead.
    virtual void sleep(std::chrono::milliseconds duration);
};

// The system's wall clock.
class SystemClock final : public Clock {
  public:
    Date now() const override { return Date::now(); }
};

} // namespace halvenmoor
