#include "Halvenmoor/text/FormatClock.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace halvenmoor {

QString formatClock(double seconds) {
    double whole = std::ceil(seconds);
    if (!(whole > 0)) { // negative, zero and NaN
        whole = 0;
    }
    // Far beyond any session; keeps the conversion defined.
    whole = std::min(whole, static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    const auto total = static_cast<std::int64_t>(whole);
    const std::int64_t hours = total / 3600;
    const std::int64_t minutes = (total % 3600) / 60;
    const std::int64_t secs = total % 60;
    if (total < 3600) {
        return QStringLiteral("%1:%2")
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(secs, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
}

} // namespace halvenmoor
