#include "HalvenmoorCore/model/Streaks.h"

#include <set>

namespace halvenmoor::Streaks {

namespace {

// The start of the calendar day before `day`. Taking the start again keeps
// the days comparable where a clock change skips midnight.
std::optional<Date> previousDay(const Calendar& calendar, Date day) {
    const auto earlier = calendar.addingDays(day, -1);
    if (!earlier) {
        return std::nullopt;
    }
    return calendar.startOfDay(*earlier);
}

} // namespace

std::int64_t currentStreak(const std::vector<SessionRecord>& records, const Calendar& calendar, Date now) {
    std::set<Date> keptDays;
    for (const SessionRecord& record : records) {
        if (record.endedEarly) {
            continue;
        }
        if (const auto day = calendar.startOfDay(record.endedAt)) {
            keptDays.insert(*day);
        }
    }
    if (keptDays.empty()) {
        return 0;
    }
    const auto today = calendar.startOfDay(now);
    if (!today) {
        return 0;
    }
    std::optional<Date> day = today;
    if (!keptDays.contains(*day)) {
        day = previousDay(calendar, *today);
        if (!day || !keptDays.contains(*day)) {
            return 0;
        }
    }
    // Each step back consumes one kept day, so this ends after at most
    // keptDays.size() steps even if the calendar misbehaves.
    std::int64_t count = 0;
    while (day && keptDays.erase(*day) == 1) {
        ++count;
        day = previousDay(calendar, *day);
    }
    return count;
}

double focusedSeconds(const std::vector<SessionRecord>& records, const Calendar& calendar, Date inWeekOf) {
    const auto week = calendar.weekInterval(inWeekOf);
    if (!week) {
        return 0;
    }
    // The week is [start, end): a session that starts at the very first
    // second of the next week belongs to that week only, never to both.
    double total = 0;
    for (const SessionRecord& record : records) {
        if (record.startedAt >= week->first && record.startedAt < week->second) {
            total += record.endedAt - record.startedAt;
        }
    }
    return total;
}

} // namespace halvenmoor::Streaks
