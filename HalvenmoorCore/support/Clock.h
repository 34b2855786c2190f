#pragma once

// Where every part reads the time: the wall clock for moments that are kept,
// compared with schedules and shown, a monotonic reading for waits and
// intervals, which no change of the wall clock moves, and the boot clock for
// what must keep counting through sleep and restarts of the app within one
// boot.

#include <chrono>
#include <optional>
#include <string>

#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// One reading of the boot clock: seconds since the machine booted, counting
// while it sleeps, and the boot they count from. Readings of different boots
// can't be compared.
struct BootReading {
    std::string bootID;
    double seconds = 0;

    bool operator==(const BootReading&) const = default;
};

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
    // Seconds since the machine booted, counting while it sleeps
    // (CLOCK_BOOTTIME); no change of the wall clock moves it. The system's,
    // unless a clock made for tests says otherwise.
    virtual double bootSeconds() const;
    // The kernel's identifier of the boot that bootSeconds() counts from;
    // none when it can't be read. The system's, unless a clock made for tests
    // says otherwise.
    virtual std::optional<std::string> bootID() const;
    // Both together; none when the boot can't be told.
    std::optional<BootReading> bootNow() const;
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
