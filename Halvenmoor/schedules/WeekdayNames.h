#pragma once

#include <array>

#include <QString>

#include "HalvenmoorCore/model/Weekday.h"

namespace halvenmoor {

// The week as the schedules screen shows it: Monday to Sunday.
inline constexpr std::array<Weekday, 7> mondayFirst{Weekday::monday,   Weekday::tuesday, Weekday::wednesday,
                                                    Weekday::thursday, Weekday::friday,  Weekday::saturday,
                                                    Weekday::sunday};

// The weekday's short name in the app language ("Mon", "الاثنين").
QString shortWeekdayName(Weekday day);
// Its very short symbol, for the day chips ("M", "ن").
QString veryShortWeekdayName(Weekday day);

} // namespace halvenmoor
