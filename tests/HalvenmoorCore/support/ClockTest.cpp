#include "HalvenmoorCore/support/Clock.h"

#include <fstream>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

double seconds(BootClock::time_point reading) {
    return std::chrono::duration<double>(reading.time_since_epoch()).count();
}

// /proc/uptime counts the time since boot with the time asleep, as the boot
// clock must: a clock that stops in sleep or counts from 1970 is far off it.
TEST(BootClock, CountsTheTimeSinceBootAsTheKernelsUptimeDoes) {
    std::ifstream file("/proc/uptime");
    double uptime = -1;
    file >> uptime;
    ASSERT_GT(uptime, 0);
    const BootClock::time_point first = BootClock::now();
    EXPECT_NEAR(seconds(first), uptime, 1.0);
    EXPECT_GE(first.time_since_epoch().count(),
              std::chrono::steady_clock::now().time_since_epoch().count() - 1'000'000'000);
    EXPECT_LE(first, BootClock::now());
}

} // namespace
} // namespace halvenmoor
