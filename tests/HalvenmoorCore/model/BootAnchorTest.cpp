#include "HalvenmoorCore/model/BootAnchor.h"

#include <gtest/gtest.h>

#include "tests/support/FakeClock.h"

namespace halvenmoor {
namespace {

using testing::FakeClock;
using testing::monday0900;

TEST(BootAnchorTest, CountsOnTheBootClockFromWhereTheWallClockPutIt) {
    FakeClock clock;
    const BootAnchor anchor = BootAnchor::at(clock.now() + 0.75, *clock.bootNow());
    EXPECT_EQ(anchor.bootID, *clock.bootID());
    // Whole seconds, as the state file keeps them.
    EXPECT_EQ(anchor.bootedAt, monday0900() - clock.bootSeconds());
    EXPECT_EQ(anchor.timeOf(clock), monday0900());

    clock.set(monday0900() + 3600); // the wall clock set forward
    EXPECT_EQ(anchoredTime(clock, anchor), monday0900());
    clock.set(monday0900() - 3600); // and back
    EXPECT_EQ(anchoredTime(clock, anchor), monday0900());
    clock.advance(90); // time passes
    EXPECT_EQ(anchoredTime(clock, anchor), monday0900() + 90);

    // A wall clock that agrees with the time line to within two seconds
    // reads as it is.
    clock.set(monday0900() + 90 + 1.5);
    EXPECT_EQ(anchoredTime(clock, anchor), monday0900() + 90 + 1.5);
    clock.set(monday0900() + 90 - 2);
    EXPECT_EQ(anchoredTime(clock, anchor), monday0900() + 90 - 2);
    clock.set(monday0900() + 90 + 2.5);
    EXPECT_EQ(anchoredTime(clock, anchor), monday0900() + 90);
}

TEST(BootAnchorTest, AnotherBootOrNoneReadsTheWallClock) {
    FakeClock clock;
    const BootAnchor anchor = BootAnchor::at(clock.now(), *clock.bootNow());
    clock.set(monday0900() + 3600);
    EXPECT_EQ(anchoredTime(clock, std::nullopt), monday0900() + 3600);

    clock.reboot("9b9c1d2e-3f40-4152-8364-758697a8b9ca");
    EXPECT_EQ(anchor.timeOf(clock), std::nullopt);
    EXPECT_EQ(anchoredTime(clock, anchor), monday0900() + 3600);

    clock.forgetBoot();
    EXPECT_EQ(anchor.timeOf(clock), std::nullopt);
    EXPECT_EQ(anchoredTime(clock, anchor), monday0900() + 3600);
}

} // namespace
} // namespace halvenmoor
