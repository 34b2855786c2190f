#include "HalvenmoorCore/support/Timeline.h"

#include <cmath>
#include <limits>
#include <numeric>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Values of each curve at a few progresses, found by solving the curve to
// full precision; 24 halvings land within a few millionths of them.
TEST(Timeline, TimingCurvesFindTheirYByHalvings) {
    struct Case {
        TimingCurve curve;
        double progress;
        double expected;
    };
    const TimingCurve lid{0.45, 0, 0.15, 1};
    const TimingCurve push{0.65, 0, 0.35, 1};
    const TimingCurve settle{0.22, 1, 0.36, 1};
    const TimingCurve pointer{0.4, 0, 0.2, 1};
    const Case cases[] = {
        {lid, 0.1, 0.020604148},
        {lid, 0.5, 0.791244737},
        {lid, 0.9, 0.994978195},
        {push, 0.25, 0.070796704},
        {push, 0.5, 0.5},
        {push, 0.75, 0.929203296},
        {settle, 0.1, 0.401096896},
        {settle, 0.5, 0.961382548},
        {settle, 0.9, 0.999839526},
        {pointer, 0.25, 0.23658736},
        {pointer, 0.5, 0.775561311},
        {pointer, 0.9, 0.994353929},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.curve(c.progress), c.expected, 2e-6) << c.progress;
    }
    // Outside 0…1 the curve is at its ends, and NaN is the start.
    for (const double progress : {-infinity, -3.0, 0.0, nan}) {
        EXPECT_EQ(settle(progress), 0) << progress;
    }
    for (const double progress : {1.0, 1.5, infinity}) {
        EXPECT_EQ(settle(progress), 1) << progress;
    }
}

TEST(Timeline, TypingKeepsTheTwelveDelaysInTurn) {
    EXPECT_NEAR(std::accumulate(typingDelays.begin(), typingDelays.end(), 0.0), 1.30, 1e-12);
    EXPECT_EQ(typingEnd(0, 6.5), 6.5);
    EXPECT_NEAR(typingEnd(12, 0), 1.30, 1e-12);
    EXPECT_NEAR(typingEnd(13, 6.5), 7.89, 1e-12); // the table wraps: a 13th key takes 0.09 again

    // The count reaches each keystroke exactly at its moment and never
    // before, and never goes back.
    const double start = 11.3;
    std::size_t last = 0;
    for (std::size_t k = 1; k <= 13; ++k) {
        const double at = typingEnd(k, start);
        EXPECT_EQ(keystrokesBy(at, 13, start), k);
        EXPECT_EQ(keystrokesBy(std::nextafter(at, 0.0), 13, start), k - 1);
        EXPECT_GE(keystrokesBy(at, 13, start), last);
        last = k;
    }
    EXPECT_EQ(keystrokesBy(start, 13, start), 0u);
    EXPECT_EQ(keystrokesBy(-infinity, 13, start), 0u);
    EXPECT_EQ(keystrokesBy(infinity, 13, start), 13u);
    EXPECT_EQ(keystrokesBy(nan, 13, start), 0u);
}

// Infinite and huge times are valid inputs; nothing overflows a whole number.
TEST(Timeline, HoldsTimesBeforeTurningThemIntoWholeNumbers) {
    EXPECT_EQ(clampedSceneTime(infinity), sceneTimeLimit);
    EXPECT_EQ(clampedSceneTime(-infinity), -sceneTimeLimit);
    EXPECT_EQ(clampedSceneTime(nan), 0);
    EXPECT_EQ(clampedSceneTime(12.5), 12.5);
    EXPECT_EQ(wholeNumberBelow(infinity), static_cast<std::int64_t>(sceneTimeLimit));
    EXPECT_EQ(wholeNumberBelow(-infinity), -static_cast<std::int64_t>(sceneTimeLimit));
    EXPECT_EQ(wholeNumberBelow(1e300), static_cast<std::int64_t>(sceneTimeLimit));
    EXPECT_EQ(wholeNumberBelow(-0.5), -1);
    EXPECT_EQ(wholeNumberBelow(2.999), 2);

    EXPECT_EQ(clamp01(nan), 0);
    EXPECT_EQ(clamp01(infinity), 1);
    EXPECT_EQ(clamp01(0.25), 0.25);

    // A caret of 0.53-second periods: shown in 0…0.53, hidden up to 1.06.
    EXPECT_TRUE(inEvenPeriod(0, 0.53));
    EXPECT_TRUE(inEvenPeriod(0.52, 0.53));
    EXPECT_FALSE(inEvenPeriod(0.53, 0.53));
    EXPECT_FALSE(inEvenPeriod(1.05, 0.53));
    EXPECT_TRUE(inEvenPeriod(1.07, 0.53));
    EXPECT_EQ(inEvenPeriod(infinity, 0.53), inEvenPeriod(sceneTimeLimit, 0.53));
    EXPECT_TRUE(inEvenPeriod(nan, 0.53));
}

} // namespace
} // namespace halvenmoor
