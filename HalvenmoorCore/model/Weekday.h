#pragma once

#include <array>
#include <optional>

#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// Raw values equal the calendar's weekday numbers (Sunday = 1).
enum class Weekday { sunday = 1, monday, tuesday, wednesday, thursday, friday, saturday };

inline constexpr std::array<Weekday, 7> allWeekdays{Weekday::sunday,    Weekday::monday,   Weekday::tuesday,
                                                    Weekday::wednesday, Weekday::thursday, Weekday::friday,
                                                    Weekday::saturday};

std::optional<Weekday> weekdayFromRaw(long long raw);
inline int rawValue(Weekday day) {
    return static_cast<int>(day);
}

Json toJson(Weekday day, const JsonCodec&);
void fromJson(const Json& json, Weekday& day, const JsonCodec&);

} // namespace halvenmoor
