#pragma once

#include <cstdint>
#include <vector>

#include "HalvenmoorCore/model/SessionRecord.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// Statistics over finished sessions, in the days and weeks of the calendar
// the caller passes.
namespace Streaks {

// Consecutive days, counting back from today, on which a session that was
// kept to its end finished. A day without one breaks the streak only once it
// is over: until then the count starts from yesterday.
std::int64_t currentStreak(const std::vector<SessionRecord>& records, const Calendar& calendar, Date now);

// Seconds spent in the sessions that started in the calendar week containing
// `inWeekOf`, each counted whole in the week it started, early ends with the
// time they really ran.
double focusedSeconds(const std::vector<SessionRecord>& records, const Calendar& calendar, Date inWeekOf);

} // namespace Streaks

} // namespace halvenmoor
