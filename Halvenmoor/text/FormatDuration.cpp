#include "Halvenmoor/text/FormatDuration.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

QString formatDuration(double seconds) {
    double whole = std::trunc(seconds / 60);
    if (!std::isfinite(whole)) {
        whole = 0;
    }
    // Far beyond any session; keeps the conversion defined.
    const auto minutes = static_cast<std::int64_t>(std::clamp(whole, -1e12, 1e12));
    if (minutes < 60) {
        return localized(QStringLiteral("%lld min"), {minutes});
    }
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    if (rest != 0) {
        return localized(QStringLiteral("%lld h %lld min"), {hours, rest});
    }
    return localized(QStringLiteral("%lld h"), {hours});
}

} // namespace halvenmoor
