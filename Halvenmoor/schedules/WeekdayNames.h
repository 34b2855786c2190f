#pragma once

#include <array>

#include "HalvenmoorCore/model/Weekday.h"

namespace halvenmoor {

// The week as the schedules screen shows it: Monday to Sunday.
inline constexpr std::array<Weekday, 7> mondayFirst{Weekday::monday,   Weekday::tuesday, Weekday::wednesday,
                                                    Weekday::thursday, Weekday::friday,  Weekday::saturday,
                                                    Weekday::sunday};

} // namespace halvenmoor
