#include "HalvenmoorCore/model/HoldCount.h"

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

int ticksToComplete(HoldCount& hold) {
    for (int tick = 1; tick < 100000; ++tick) {
        if (hold.tick()) {
            return tick;
        }
    }
    return -1;
}

TEST(HoldCount, CompletesOnTheLastWholeTickNotOneLater) {
    struct Case {
        double seconds;
        int ticks;
    };
    for (const Case c : {Case{30, 300}, Case{10, 100}, Case{0.1, 1}, Case{0, 1}}) {
        HoldCount hold(c.seconds);
        EXPECT_EQ(ticksToComplete(hold), c.ticks) << c.seconds;
        EXPECT_EQ(hold.ticks(), 0) << "starts again after completing";
    }
}

TEST(HoldCount, SecondsLeftRoundUpAndResetStartsOver) {
    HoldCount hold(30);
    EXPECT_EQ(hold.secondsLeft(), 30);
    hold.tick();
    EXPECT_EQ(hold.secondsLeft(), 30);
    for (int i = 1; i < 299; ++i) {
        hold.tick();
    }
    EXPECT_EQ(hold.ticks(), 299);
    EXPECT_EQ(hold.secondsLeft(), 1);
    EXPECT_DOUBLE_EQ(hold.progress(), 299.0 / 300.0);
    hold.reset(); // let go at 29.9 s
    EXPECT_EQ(hold.ticks(), 0);
    EXPECT_EQ(ticksToComplete(hold), 300);
}

} // namespace
} // namespace halvenmoor
