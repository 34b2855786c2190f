#pragma once

// A clock for tests: it stands still until a test moves it, and a wait moves
// its readings on at once instead of waiting. Safe to read on one thread
// while the test moves it on another.

#include <chrono>
#include <mutex>
#include <vector>

#include "HalvenmoorCore/support/Clock.h"

namespace halvenmoor::testing {

// Monday 2 March 2026, 09:00:00 UTC.
inline Date monday0900() {
    return Date::fromUnix(1772442000);
}

class FakeClock final : public Clock {
  public:
    explicit FakeClock(Date start = monday0900()) : current_(start) {}

    Date now() const override {
        const std::lock_guard lock(mutex_);
        return current_;
    }
    Monotonic monotonicNow() const override {
        const std::lock_guard lock(mutex_);
        return monotonic_;
    }
    Continuous continuousNow() const override {
        const std::lock_guard lock(mutex_);
        return Continuous(monotonic_.time_since_epoch() + slept_);
    }
    void sleep(std::chrono::milliseconds duration) override {
        const std::lock_guard lock(mutex_);
        sleeps_.push_back(duration);
        monotonic_ += duration;
        current_ += std::chrono::duration<double>(duration).count();
    }

    // The machine sleeps: the wall clock and the continuous reading move on,
    // the monotonic reading stands still.
    void sleepMachine(double seconds) {
        const std::lock_guard lock(mutex_);
        current_ += seconds;
        slept_ +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    }

    // Sets the wall clock alone, to stand for a change of the system's time.
    void set(Date date) {
        const std::lock_guard lock(mutex_);
        current_ = date;
    }

    // Moves both readings on.
    void advance(double seconds) {
        const std::lock_guard lock(mutex_);
        current_ += seconds;
        monotonic_ += std::chrono::duration_cast<Monotonic::duration>(std::chrono::duration<double>(seconds));
    }

    // Moves both readings on by an exact monotonic step.
    void advance(std::chrono::nanoseconds by) {
        const std::lock_guard lock(mutex_);
        current_ += std::chrono::duration<double>(by).count();
        monotonic_ += by;
    }

    // Every wait asked for, in order.
    std::vector<std::chrono::milliseconds> sleeps() const {
        const std::lock_guard lock(mutex_);
        return sleeps_;
    }

  private:
    mutable std::mutex mutex_;
    Date current_;
    Monotonic monotonic_{};
    std::chrono::nanoseconds slept_{};
    std::vector<std::chrono::milliseconds> sleeps_;
};

} // namespace halvenmoor::testing
