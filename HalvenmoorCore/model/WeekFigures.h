#pragma once

#include <array>
#include <vector>

#include "HalvenmoorCore/model/SessionRecord.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// The figures the history and the week's insights show, worked out from the
// finished sessions in the days and weeks of the calendar the caller passes.
namespace WeekFigures {

// The sessions that started on one calendar day.
struct DayGroup {
    Date day; // the day's first moment
    std::vector<SessionRecord> records;
};

// The records grouped by the day they started, newest day first, and newest
// first within a day.
std::vector<DayGroup> dayGroups(const std::vector<SessionRecord>& records, const Calendar& calendar);

// The records that started in the week containing `now` (the week is
// [start, end), as Streaks counts it), in their order.
std::vector<SessionRecord> weekRecords(const std::vector<SessionRecord>& records, const Calendar& calendar,
                                       Date now);

// Seconds focused on each day of the week containing `now`, the calendar's
// first weekday first; a session counts whole on the day it started.
std::array<double, 7> dailySeconds(const std::vector<SessionRecord>& records, const Calendar& calendar,
                                   Date now);

// The focused seconds of the week seven days before `now`'s; 0 when that day
// can't be formed.
double lastWeekSeconds(const std::vector<SessionRecord>& records, const Calendar& calendar, Date now);

// The weekdays (1 = Sunday ... 7 = Saturday) in the order of a week that
// starts on `firstWeekday`.
std::array<int, 7> weekdayOrder(int firstWeekday);

// This week against last: under a minute apart is the same.
struct Comparison {
    enum class Kind { same, more, less };
    Kind kind = Kind::same;
    double seconds = 0; // how much more or less, never negative
};
Comparison compare(double thisWeek, double lastWeek);

// How many of the records were kept to their planned end.
int keptCount(const std::vector<SessionRecord>& records);

} // namespace WeekFigures

} // namespace halvenmoor
