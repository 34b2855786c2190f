#include "HalvenmoorCore/support/Clock.h"

#include <chrono>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/BootID.h"

namespace halvenmoor {
namespace {

TEST(SystemClockTest, TheBootClockNamesThisBootAndNeverFallsBehindTheMonotonicOne) {
    const SystemClock clock;
    const double monotonic =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    const auto reading = clock.bootNow();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->bootID, currentBootID());
    EXPECT_EQ(reading->bootID.size(), 36u);
    // The boot clock is the monotonic one plus the time spent asleep.
    EXPECT_GE(reading->seconds, monotonic);
    EXPECT_GE(clock.bootSeconds(), reading->seconds);
}

} // namespace
} // namespace halvenmoor
