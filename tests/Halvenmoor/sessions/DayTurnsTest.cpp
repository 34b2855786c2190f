#include "Halvenmoor/sessions/DayTurns.h"

#include <QWidget>

#include <gtest/gtest.h>

#include "tests/support/Berlin.h"
#include "tests/support/FakeClock.h"

namespace halvenmoor {
namespace {

// A day that turns while the view is open, a clock set back, and a view
// shown again: each is told once, and nothing else is.
TEST(DayTurnsTest, TellsOfANewDayAndOfEachShowing) {
    testing::FakeClock clock(*testing::berlin().settingTime(Date::fromUnix(1797327005), 23, 59, 50));
    QWidget view;
    int turns = 0;
    DayTurns day(&view, clock, testing::berlin(), [&] { ++turns; });
    day.check();
    EXPECT_EQ(turns, 0) << "the same day";
    clock.advance(20);
    day.check();
    EXPECT_EQ(turns, 1) << "past midnight";
    day.check();
    EXPECT_EQ(turns, 1);
    clock.set(clock.now() - 3600);
    day.check();
    EXPECT_EQ(turns, 2) << "a clock set back into yesterday";
    view.show();
    EXPECT_EQ(turns, 3) << "shown again";
}

} // namespace
} // namespace halvenmoor
