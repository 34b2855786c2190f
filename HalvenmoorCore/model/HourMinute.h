#pragma once

#include <cstdint>

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

// A time of day. Reading doesn't check the ranges, so minutesSinceMidnight
// is computed in 64 bits and saturates rather than overflowing.
struct HourMinute {
    std::int64_t hour = 0;
    std::int64_t minute = 0;

    std::int64_t minutesSinceMidnight() const;

    bool operator==(const HourMinute&) const = default;
    // Ordered by minutes since midnight only: 0:90 and 1:30 are unequal, yet
    // neither is before the other.
    bool operator<(const HourMinute& other) const {
        return minutesSinceMidnight() < other.minutesSinceMidnight();
    }
    bool operator>(const HourMinute& other) const { return other < *this; }
    bool operator<=(const HourMinute& other) const { return !(other < *this); }
    bool operator>=(const HourMinute& other) const { return !(*this < other); }
};

Json toJson(const HourMinute& time, const JsonCodec& codec);
void fromJson(const Json& json, HourMinute& time, const JsonCodec& codec);

} // namespace halvenmoor
