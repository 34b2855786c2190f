#pragma once

#include <cstdint>

namespace halvenmoor {

// The arithmetic behind the onboarding's estimate of the time distractions
// take. `hours` is the answer "hours a day lost"; `age` the user's age.
// Results that no 64-bit integer holds saturate instead of failing.
struct OnboardingMath {
    static constexpr double wakingHours = 16;     // hours awake in a day
    static constexpr double horizonAge = 70;      // remaining years are counted up to this age
    static constexpr double hoursPerKhatmah = 20; // one complete reading of the Qur'an

    // hours × 365, in integers.
    static std::int64_t hoursPerYear(std::int64_t hours);
    // nearest(hours × 365 ÷ 24)
    static std::int64_t daysPerYear(std::int64_t hours);
    // nearest(hours ÷ 16 × max(5, 70 − age)): at least five years count.
    static std::int64_t wakingYears(std::int64_t hours, std::int64_t age);
    // nearest(hours × 365 × 0.5)
    static std::int64_t hoursBack(std::int64_t hours);
    // nearest(hours ÷ 20), for a number of hours (not hours a day).
    static std::int64_t khatmahs(std::int64_t inHours);

    // The integer nearest to x, halves away from zero; saturates at the ends
    // of the 64-bit range, and NaN gives 0.
    static std::int64_t nearest(double x);
};

} // namespace halvenmoor
