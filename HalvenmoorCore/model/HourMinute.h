#pragma once

#include <cstdint>
#include <optional>

#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/JsonTypes.h"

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

// The moment of `day` at that time of day: the next existing time when the
// clock skips it, the first when it repeats; none for a time outside
// 0:00...23:59, which a file can hold but a day can't.
std::optional<Date> settingTime(const Calendar& calendar, Date day, const HourMinute& time);
// The same on the day of `now`, or `now` itself when there is no such time.
Date timeToday(const Calendar& calendar, const HourMinute& time, Date now);
// The hour and minute of a moment (0:00 when the calendar can't tell).
HourMinute hourMinuteOf(const Calendar& calendar, Date date);

Json toJson(const HourMinute& time, const JsonCodec& codec);
void fromJson(const Json& json, HourMinute& time, const JsonCodec& codec);

} // namespace halvenmoor
