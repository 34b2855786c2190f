/*
 * Finds the schedule window a given moment falls in and carries schedules to and from JSON. The
 * search builds at most two candidate windows, one beginning on the moment's day and one on the
 * day before, and returns the first that contains the moment. A calendar step that gives no result
 * drops that candidate instead of failing the call.
 */
#include "HalvenmoorCore/model/Schedule.h"

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

std::optional<DateInterval> Schedule::occurrence(Date moment, const Calendar& calendar) const {
    if (!enabled) {
        return std::nullopt;
    }
    for (const int offset : {0, -1}) {
        const auto shifted = calendar.addingDays(moment, offset);
        if (!shifted) {
            continue;
        }
        const auto dayStart = calendar.startOfDay(*shifted);
        if (!dayStart) {
            continue;
        }
        const auto weekday = calendar.weekday(*dayStart);
        if (!weekday) {
            continue;
        }
        const auto day = weekdayFromRaw(*weekday);
        // The weekday tested is that of the day the window begins, so a Monday 22:00 to 06:00
        // schedule still covers Tuesday 01:00 through offset -1.
        if (!day || !weekdays.contains(*day)) {
            continue;
        }
        const auto windowStart = settingTime(calendar, *dayStart, start);
        if (!windowStart) {
            continue;
        }
        // A missing end time falls back to the start, giving an empty window that the last check
        // rejects.
        Date windowEnd = settingTime(calendar, *dayStart, end).value_or(*windowStart);
        // 22:00 to 06:00 compares 1320 with 360, so the end moves to 06:00 the next day; equal
        // times run to the same time next day.
        if (start.minutesSinceMidnight() >= end.minutesSinceMidnight()) {
            if (const auto nextDay = calendar.addingDays(*dayStart, 1)) {
                if (const auto nextEnd = settingTime(calendar, *nextDay, end)) {
                    windowEnd = *nextEnd;
                }
            }
        }
        const DateInterval window{*windowStart, windowEnd};
        if (window.end > window.start && window.contains(moment)) {
            return window;
        }
    }
    return std::nullopt;
}

Json toJson(const Schedule& schedule, const JsonCodec& codec) {
    return JsonObjectWriter(codec)
        .put("id", schedule.id)
        .put("blockID", schedule.blockID)
        .put("tier", schedule.tier)
        .put("weekdays", schedule.weekdays)
        .put("start", schedule.start)
        .put("end", schedule.end)
        .put("enabled", schedule.enabled)
        .done();
}

void fromJson(const Json& json, Schedule& schedule, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "Schedule");
    schedule.id = reader.required<Uuid>("id");
    schedule.blockID = reader.required<Uuid>("blockID");
    schedule.tier = reader.required<Tier>("tier");
    schedule.weekdays = reader.required<std::set<Weekday>>("weekdays");
    schedule.start = reader.required<HourMinute>("start");
    schedule.end = reader.required<HourMinute>("end");
    schedule.enabled = reader.required<bool>("enabled");
}

} // namespace halvenmoor
