#pragma once

// A clock for tests: it stands still until a test moves it, and a wait moves
// all its readings on at once instead of waiting. Setting the wall clock
// alone stands for a change of the system's time, which the monotonic and
// boot readings don't see. Safe to read on one thread while the test moves
// it on another.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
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
    double bootSeconds() const override {
        const std::lock_guard lock(mutex_);
        return boot_;
    }
    std::optional<std::string> bootID() const override {
        const std::lock_guard lock(mutex_);
        return bootID_;
    }
    void sleep(std::chrono::milliseconds duration) override {
        const std::lock_guard lock(mutex_);
        sleeps_.push_back(duration);
        monotonic_ += duration;
        const double seconds = std::chrono::duration<double>(duration).count();
        current_ += seconds;
        boot_ += seconds;
    }

    // Sets the wall clock alone, to stand for a change of the system's time.
    void set(Date date) {
        const std::lock_guard lock(mutex_);
        current_ = date;
    }

    // Moves every reading on: time passes.
    void advance(double seconds) {
        const std::lock_guard lock(mutex_);
        current_ += seconds;
        boot_ += seconds;
        monotonic_ += std::chrono::duration_cast<Monotonic::duration>(std::chrono::duration<double>(seconds));
    }

    // The machine sleeps: the wall clock and the boot reading move on, the
    // monotonic reading stands still.
    void sleepMachine(double seconds) {
        const std::lock_guard lock(mutex_);
        current_ += seconds;
        boot_ += seconds;
    }

    // Moves every reading on by an exact monotonic step.
    void advance(std::chrono::nanoseconds by) {
        const std::lock_guard lock(mutex_);
        current_ += std::chrono::duration<double>(by).count();
        boot_ += std::chrono::duration<double>(by).count();
        monotonic_ += by;
    }

    // A new boot with that identifier, `secondsSinceBoot` ago; the wall
    // clock stays where it is.
    void reboot(std::string bootID, double secondsSinceBoot = 60) {
        const std::lock_guard lock(mutex_);
        bootID_ = std::move(bootID);
        boot_ = secondsSinceBoot;
    }

    // The boot can't be told any more, as when the kernel's identifier
    // can't be read.
    void forgetBoot() {
        const std::lock_guard lock(mutex_);
        bootID_.reset();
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
    double boot_ = 7200; // booted two hours before the test begins
    std::optional<std::string> bootID_ = "0b0c1d2e-3f40-4152-8364-758697a8b9ca";
    std::vector<std::chrono::milliseconds> sleeps_;
};

} // namespace halvenmoor::testing
