/*
 * Checks yearly and lifetime estimates made from hours a day and an age, along with the rounding
 * they rest on. Each row of the first table goes through four functions, so their figures can be
 * compared for the same input. Halves and the ends of the integer range have tests of their own,
 * since a wrong rounding mode or an overflow shows there.
 */
#include "HalvenmoorCore/model/OnboardingMath.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

constexpr auto maxInt = std::numeric_limits<std::int64_t>::max();
constexpr auto minInt = std::numeric_limits<std::int64_t>::min();

TEST(OnboardingMathTest, Estimates) {
    struct Case {
        std::int64_t hours, age, perYear, days, waking, back;
    };
    // The rows fit hours × 365 for a year, a 24th of that for days, half of it for hours back, and
    // hours / 16 × (70 − age) for waking years: 4 hours at age 25 give 0.25 × 45 = 11.25, so 11.
    const Case cases[] = {
        {4, 25, 1460, 61, 11, 730},
        {4, 68, 1460, 61, 1, 730}, // nearest(0.25 × 5): at least five years count
        {4, 80, 1460, 61, 1, 730},
        {0, 25, 0, 0, 0, 0},
        {1, 25, 365, 15, 3, 183},  // 15.21; 2.8125; 182.5 goes up
        {3, 70, 1095, 46, 1, 548}, // 45.625; 0.9375; 547.5 goes up
        {24, 0, 8760, 365, 105, 4380},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "hours " << c.hours << ", age " << c.age);
        EXPECT_EQ(OnboardingMath::hoursPerYear(c.hours), c.perYear);
        EXPECT_EQ(OnboardingMath::daysPerYear(c.hours), c.days);
        EXPECT_EQ(OnboardingMath::wakingYears(c.hours, c.age), c.waking);
        EXPECT_EQ(OnboardingMath::hoursBack(c.hours), c.back);
    }
}

TEST(OnboardingMathTest, KhatmahsRoundHalvesAwayFromZero) {
    struct Case {
        std::int64_t hours, khatmahs;
    };
    // The values fit hours / 20: 730 gives 36.5 and so 37, while 29 gives 1.45 and so 1.
    const Case cases[] = {{730, 37}, {0, 0},  {9, 0},    {10, 1},    {29, 1},
                          {30, 2},   {50, 3}, {-10, -1}, {-730, -37}};
    for (const auto& c : cases) {
        EXPECT_EQ(OnboardingMath::khatmahs(c.hours), c.khatmahs) << c.hours;
    }
}

TEST(OnboardingMathTest, NearestHalvesAwayFromZero) {
    struct Case {
        double x;
        std::int64_t nearest;
    };
    const Case cases[] = {{0.5, 1}, {-0.5, -1},  {2.5, 3}, {-2.5, -3}, {0.49999, 0},
                          {1.5, 2}, {-1.49, -1}, {0.0, 0}, {-0.0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(OnboardingMath::nearest(c.x), c.nearest) << c.x;
    }
}

TEST(OnboardingMathTest, ResultsNoIntegerHoldsSaturate) {
    EXPECT_EQ(OnboardingMath::hoursPerYear(maxInt), maxInt);
    EXPECT_EQ(OnboardingMath::hoursPerYear(minInt), minInt);
    // Clamping the yearly hours first and then dividing by 24 would land far below maxInt, so the
    // clamp must apply to the final figure.
    EXPECT_EQ(OnboardingMath::daysPerYear(maxInt), maxInt);
    EXPECT_EQ(OnboardingMath::hoursBack(minInt), minInt);
    EXPECT_EQ(OnboardingMath::wakingYears(maxInt, minInt), maxInt);
    EXPECT_EQ(OnboardingMath::wakingYears(minInt, minInt), minInt);
    EXPECT_EQ(OnboardingMath::wakingYears(4, maxInt), 1); // still at least five years
    EXPECT_GT(OnboardingMath::khatmahs(maxInt), maxInt / 21);
    EXPECT_EQ(OnboardingMath::nearest(std::nan("")), 0);
    EXPECT_EQ(OnboardingMath::nearest(INFINITY), maxInt);
    EXPECT_EQ(OnboardingMath::nearest(-INFINITY), minInt);
    // 2^63 is one above maxInt, and casting it straight to an integer would be undefined. −2^63 in
    // the next check is exactly minInt.
    EXPECT_EQ(OnboardingMath::nearest(9223372036854775808.0), maxInt);
    EXPECT_EQ(OnboardingMath::nearest(-9223372036854775808.0), minInt);
}

} // namespace
} // namespace halvenmoor
