#pragma once

#include <cstdint>

namespace halvenmoor {

// The count of a press-and-hold that must last a number of seconds, in whole
// ticks of a tenth of a second. Whole ticks, not a running sum of fractions:
// a sum of 1/300 steps stays just under 1 after 300 of them, which would make
// a 30-second hold take an extra tick.
class HoldCount {
  public:
    static constexpr double tickSeconds = 0.1;

    // At least one tick.
    explicit HoldCount(double seconds);

    // One tick of a running hold; true when it completed the hold, which
    // starts the count again.
    bool tick();
    // The hold ended early.
    void reset() { ticks_ = 0; }

    std::int64_t ticks() const { return ticks_; }
    std::int64_t totalTicks() const { return total_; }
    // 0 ... 1.
    double progress() const { return static_cast<double>(ticks_) / static_cast<double>(total_); }
    // Whole seconds still to hold, rounded up.
    std::int64_t secondsLeft() const { return (total_ - ticks_ + 9) / 10; }

  private:
    std::int64_t total_;
    std::int64_t ticks_ = 0;
};

} // namespace halvenmoor
