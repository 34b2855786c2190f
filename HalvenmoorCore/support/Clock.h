#pragma once

// Where every part reads the time: the wall clock for moments that are kept,
// compared with schedules and shown, and a monotonic reading for waits and
// intervals, which no change of the wall clock moves.

#include <chrono>

#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

class Clock {
  public:
    using Monotonic = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    // The wall-clock time. Asked afresh whenever the time is needed; an
    // answer is never kept between operations.
    virtual Date now() const = 0;
    // A reading that never goes back; only differences between readings mean
    // anything. The system's, unless a clock made for tests says otherwise.
    virtual Monotonic monotonicNow() const { return std::chrono::steady_clock::now(); }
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
