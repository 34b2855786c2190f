/*
 * Checks when a weekly schedule is in force, how it is stored as JSON, and how a time of day is
 * placed on a date. `occurrence` takes a moment and a calendar and gives the window that holds the
 * moment, or nothing; the tables run it over plain UTC days and over Berlin's clock changes. A
 * window belongs to the weekday on which it starts, even if it ends on the next. Its start counts
 * as inside and its end as outside, so windows that touch do not overlap.
 */
#include "HalvenmoorCore/model/Schedule.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Dates.h"

namespace halvenmoor {
namespace {

using testing::at;

// The schedules built here share their ids and tier and differ only in days, times and the switch.
// The parsed ids are dereferenced unchecked, so the literals must stay valid UUIDs.
Schedule makeSchedule(std::set<Weekday> days, HourMinute start, HourMinute end, bool enabled = true) {
    return Schedule{*Uuid::parse("5C1E0D2A-1111-4111-8111-000000000001"),
                    *Uuid::parse("B10C0000-2222-4222-8222-000000000002"),
                    Tier::firm,
                    std::move(days),
                    start,
                    end,
                    enabled};
}

struct OccurrenceCase {
    std::string name;
    Schedule schedule;
    std::string moment;
    // Start and end as UTC text, or unset when no window may hold the moment.
    std::optional<std::pair<std::string, std::string>> window;
};

// 2026-03-02 is a Monday. The Berlin cases cover the spring change on
// 2026-03-29 (02:00 CET -> 03:00 CEST) and the autumn one on 2026-10-25.
TEST(ScheduleOccurrence, TableOfWindows) {
    using W = Weekday;
    const auto nineToFive = makeSchedule({W::monday}, {9, 0}, {17, 0});
    // The end comes before the start on the clock, so the window runs on into Saturday, although
    // Saturday is not listed.
    const auto fridayNight = makeSchedule({W::friday}, {22, 0}, {6, 0});
    // Friday at 05:00 belongs to the night that began on Thursday, so it is covered here but not
    // by `fridayNight`.
    const auto thuFriNight = makeSchedule({W::thursday, W::friday}, {22, 0}, {6, 0});
    const auto saturdayLate = makeSchedule({W::saturday}, {23, 0}, {1, 0});
    // Equal times make a window of 24 hours, not an empty one.
    const auto fullDay = makeSchedule({W::wednesday}, {8, 0}, {8, 0});
    // At 08:00 on Thursday, Wednesday's window has just ended and Thursday's begins, so the later
    // of the two must be found.
    const auto fullDays = makeSchedule({W::wednesday, W::thursday}, {8, 0}, {8, 0});
    const std::pair<std::string, std::string> monday{"2026-03-02T09:00:00Z", "2026-03-02T17:00:00Z"};
    const std::pair<std::string, std::string> friday{"2026-03-06T22:00:00Z", "2026-03-07T06:00:00Z"};

    const std::vector<OccurrenceCase> utcCases{
        {"before start", nineToFive, "2026-03-02T08:59:00Z", std::nullopt},
        {"at start", nineToFive, "2026-03-02T09:00:00Z", monday},
        {"last minute", nineToFive, "2026-03-02T16:59:59Z", monday},
        {"at end", nineToFive, "2026-03-02T17:00:00Z", std::nullopt},
        {"unlisted day", nineToFive, "2026-03-03T10:00:00Z", std::nullopt},
        {"overnight before", fridayNight, "2026-03-06T21:59:00Z", std::nullopt},
        {"overnight start", fridayNight, "2026-03-06T22:00:00Z", friday},
        {"overnight next morning", fridayNight, "2026-03-07T05:59:00Z", friday},
        {"overnight end", fridayNight, "2026-03-07T06:00:00Z", std::nullopt},
        {"friday early, thursday unlisted", fridayNight, "2026-03-06T05:00:00Z", std::nullopt},
        {"friday early, thursday listed", thuFriNight, "2026-03-06T05:00:00Z",
         std::pair<std::string, std::string>{"2026-03-05T22:00:00Z", "2026-03-06T06:00:00Z"}},
        {"past midnight into sunday", saturdayLate, "2026-03-08T00:30:00Z",
         std::pair<std::string, std::string>{"2026-03-07T23:00:00Z", "2026-03-08T01:00:00Z"}},
        {"equal start and end", fullDay, "2026-03-05T07:59:00Z",
         std::pair<std::string, std::string>{"2026-03-04T08:00:00Z", "2026-03-05T08:00:00Z"}},
        {"equal start and end, next day unlisted", fullDay, "2026-03-05T08:00:00Z", std::nullopt},
        {"equal start and end, next day listed", fullDays, "2026-03-05T08:00:00Z",
         std::pair<std::string, std::string>{"2026-03-05T08:00:00Z", "2026-03-06T08:00:00Z"}},
        {"no weekdays", makeSchedule({}, {0, 0}, {0, 0}), "2026-03-04T12:00:00Z", std::nullopt},
        {"switched off", makeSchedule({W::monday}, {9, 0}, {17, 0}, false), "2026-03-02T10:00:00Z",
         std::nullopt},
        // Times a file can hold but no clock shows: the day is skipped, nothing stops.
        {"hour out of range", makeSchedule({W::monday}, {25, 0}, {26, 0}), "2026-03-02T10:00:00Z",
         std::nullopt},
        {"huge minutes", makeSchedule({W::monday}, {9, 0}, {INT64_MAX, INT64_MAX}), "2026-03-02T10:00:00Z",
         std::nullopt},
        {"negative start", makeSchedule({W::monday}, {INT64_MIN, -1}, {10, 0}), "2026-03-02T09:00:00Z",
         std::nullopt},
    };
    // Berlin is one hour ahead of UTC in winter and two in summer. Saturday 22:00 to Sunday 06:00
    // across the spring change is therefore 21:00Z to 04:00Z, 7 hours. In autumn, 02:30 CEST to
    // 03:00 CET is 00:30Z to 02:00Z, so half an hour on the clock lasts 90 minutes.
    const std::vector<OccurrenceCase> berlinCases{
        // 02:30 doesn't exist on the spring day: the window begins at 03:00 CEST.
        {"start in the skipped hour", makeSchedule({W::sunday}, {2, 30}, {4, 0}), "2026-03-29T01:30:00Z",
         std::pair<std::string, std::string>{"2026-03-29T01:00:00Z", "2026-03-29T02:00:00Z"}},
        {"before the shifted start", makeSchedule({W::sunday}, {2, 30}, {4, 0}), "2026-03-29T00:59:59Z",
         std::nullopt},
        // The day before a 23-hour Sunday is found by calendar days, not 86400 s.
        {"overnight after the short day", makeSchedule({W::sunday}, {23, 0}, {1, 0}), "2026-03-29T22:30:00Z",
         std::pair<std::string, std::string>{"2026-03-29T21:00:00Z", "2026-03-29T23:00:00Z"}},
        {"overnight across the change", makeSchedule({W::saturday}, {22, 0}, {6, 0}), "2026-03-29T03:59:00Z",
         std::pair<std::string, std::string>{"2026-03-28T21:00:00Z", "2026-03-29T04:00:00Z"}},
        // 02:30 happens twice in autumn: the first one counts.
        {"repeated start", makeSchedule({W::sunday}, {2, 30}, {3, 0}), "2026-10-25T00:45:00Z",
         std::pair<std::string, std::string>{"2026-10-25T00:30:00Z", "2026-10-25T02:00:00Z"}},
    };

    const Calendar utc("UTC", 1);
    const Calendar berlin("Europe/Berlin", 2);
    // The pairs hold pointers, so neither the tables nor the calendars are copied.
    for (const auto& [cases, calendar] : {std::pair{&utcCases, &utc}, std::pair{&berlinCases, &berlin}}) {
        for (const auto& c : *cases) {
            SCOPED_TRACE(c.name);
            const auto found = c.schedule.occurrence(at(c.moment), *calendar);
            if (!c.window) {
                EXPECT_FALSE(found);
                continue;
            }
            // Ends the test here, because the checks below read through the optional.
            ASSERT_TRUE(found);
            // Compared as text, so that a failure shows readable times.
            EXPECT_EQ(formatIsoDate(found->start), c.window->first);
            EXPECT_EQ(formatIsoDate(found->end), c.window->second);
        }
    }
}

TEST(ScheduleOccurrence, EveryMomentOfAWindowGivesTheSameWindow) {
    const Calendar berlin("Europe/Berlin", 2);
    const auto schedule = makeSchedule({Weekday::saturday}, {22, 0}, {6, 0});
    // This is 22:00 in Berlin, still on winter time.
    const Date start = at("2026-03-28T21:00:00Z");
    const auto first = schedule.occurrence(start, berlin);
    ASSERT_TRUE(first);
    // Steps of ten minutes give 42 moments. The end is left out because it no longer belongs to
    // the window.
    for (Date moment = start; moment < first->end; moment += 600) {
        EXPECT_EQ(schedule.occurrence(moment, berlin), first) << formatIsoDate(moment);
    }
    // Eight hours on the clock, less the one skipped that night.
    EXPECT_DOUBLE_EQ(first->duration(), 7 * 3600);
}

TEST(ScheduleJson, RoundTripsAndRequiresEveryKey) {
    // Friday is given before Monday, yet the days are written as [2,6] because the set is ordered.
    // With Monday as 2 and Friday as 6 the week runs from 1 to 7, which is why 0 and 8 are refused
    // further down.
    const auto schedule = makeSchedule({Weekday::friday, Weekday::monday}, {22, 15}, {6, 0});
    const auto codec = JsonCodec::iso();
    const Json json = toJson(schedule, codec);
    EXPECT_EQ(
        writeJson(json, {.sortKeys = true}),
        R"({"blockID":"B10C0000-2222-4222-8222-000000000002","enabled":true,"end":{"hour":6,"minute":0},)"
        R"("id":"5C1E0D2A-1111-4111-8111-000000000001","start":{"hour":22,"minute":15},"tier":"firm",)"
        R"("weekdays":[2,6]})");
    EXPECT_EQ(decode<Schedule>(json, codec), schedule);

    for (const char* key : {"id", "blockID", "tier", "weekdays", "start", "end", "enabled"}) {
        SCOPED_TRACE(key);
        Json missing = json;
        missing.erase(key);
        EXPECT_THROW(decode<Schedule>(missing, codec), JsonError);
        // Null is refused just like a missing key, since no key of a schedule has a default.
        Json null = json;
        null[key] = nullptr;
        EXPECT_THROW(decode<Schedule>(null, codec), JsonError);
    }
    // One wrong value at a time in an otherwise valid schedule: days out of range, text for a
    // list, an unknown tier, a number for a switch, a start without its minute, and a malformed
    // id.
    for (const auto& [key, bad] : std::vector<std::pair<std::string, Json>>{
             {"weekdays", Json::array({8})},
             {"weekdays", Json::array({0})},
             {"weekdays", Json("2")},
             {"tier", Json("strict")},
             {"enabled", Json(1)},
             {"start", Json::object({{"hour", 1}})},
             {"id", Json("not-a-uuid")},
         }) {
        SCOPED_TRACE(key + " = " + writeJson(bad));
        Json wrong = json;
        wrong[key] = bad;
        EXPECT_THROW(decode<Schedule>(wrong, codec), JsonError);
    }
    Json lower = json;
    // Ids compare by value, so lower-case letters give an equal schedule.
    lower["id"] = "5c1e0d2a-1111-4111-8111-000000000001";
    EXPECT_EQ(decode<Schedule>(lower, codec), schedule);
}

} // namespace
} // namespace halvenmoor

namespace halvenmoor {
namespace {

// A time of day on a given day, and back: a skipped wall time becomes the
// next existing one, a time a day can't hold falls back to now.
TEST(HourMinuteOnADay, SetsAndReadsTimesAcrossAClockChange) {
    const Calendar berlin("Europe/Berlin", 2);
    const Date springForward = Date::fromUnix(1711846800); // 2024-03-31 01:00 UTC, 03:00 in Berlin
    // `springForward` only picks the day here. The result is dereferenced unchecked, which is fine
    // for noon, a time this day has.
    const Date noon = *settingTime(berlin, springForward, HourMinute{12, 0});
    EXPECT_EQ(hourMinuteOf(berlin, noon), (HourMinute{12, 0}));
    // Clocks jump from 02:00 to 03:00 on this day, so 02:30 moves to 03:00 and not to 03:30.
    EXPECT_EQ(hourMinuteOf(berlin, timeToday(berlin, HourMinute{2, 30}, springForward)), (HourMinute{3, 0}));
    // Hour 24 is not taken as midnight of the next day. Like the negative minute below, it gives
    // back the moment passed in.
    EXPECT_EQ(timeToday(berlin, HourMinute{24, 0}, springForward), springForward);
    EXPECT_EQ(timeToday(berlin, HourMinute{9, -1}, springForward), springForward);
}

} // namespace
} // namespace halvenmoor
