#include "HalvenmoorCore/model/OnboardingMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "HalvenmoorCore/support/Saturating.h"

namespace halvenmoor {

std::int64_t OnboardingMath::nearest(double x) {
    if (std::isnan(x)) {
        return 0;
    }
    const double rounded = std::round(x);
    // 2^63 is exactly representable; anything at or beyond it doesn't fit.
    constexpr double limit = 9223372036854775808.0;
    if (rounded >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (rounded < -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(rounded);
}

std::int64_t OnboardingMath::hoursPerYear(std::int64_t hours) {
    return saturatingMul(hours, 365);
}

std::int64_t OnboardingMath::daysPerYear(std::int64_t hours) {
    return nearest(static_cast<double>(hours) * 365.0 / 24.0);
}

std::int64_t OnboardingMath::wakingYears(std::int64_t hours, std::int64_t age) {
    const double yearsLeft = std::max(5.0, horizonAge - static_cast<double>(age));
    return nearest(static_cast<double>(hours) * (1.0 / wakingHours) * yearsLeft);
}

std::int64_t OnboardingMath::hoursBack(std::int64_t hours) {
    return nearest(static_cast<double>(hours) * 365.0 * 0.5);
}

std::int64_t OnboardingMath::khatmahs(std::int64_t inHours) {
    return nearest(static_cast<double>(inHours) / hoursPerKhatmah);
}

} // namespace halvenmoor
