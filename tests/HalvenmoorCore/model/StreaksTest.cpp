/*
 * Tests the two figures drawn from past sessions: the run of days with a kept session and the
 * focused seconds in a week. Each call gets the records, a calendar with its time zone and first
 * weekday, and the moment to count from, so no result hangs on the machine's clock or zone. The
 * two differ in what they count: the streak goes by the day a session ended and skips early ends,
 * while the weekly sum goes by the start and includes them.
 */
#include "HalvenmoorCore/model/Streaks.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Dates.h"

namespace halvenmoor {
namespace {

using testing::at;

// All records share one identifier, as the figures depend on the times and the early flag alone.
SessionRecord keptSession(const std::string& start, const std::string& end, bool early = false) {
    return SessionRecord{*Uuid::parse("5E55104E-0000-4000-8000-000000000001"),
                         "Work",
                         Tier::firm,
                         at(start),
                         at(end),
                         early,
                         std::nullopt};
}

struct StreakCase {
    std::string name;
    std::vector<SessionRecord> records;
    std::int64_t expected;
};

// "Now" is Wednesday 2026-03-04 15:00 in Berlin.
TEST(StreaksCurrent, CountsKeptDaysBackFromTodayOrYesterday) {
    const Calendar berlin("Europe/Berlin", 2);
    const Date now = at("2026-03-04T15:00:00+01:00");
    // A day without a kept session ends the run, except that today may still be empty: then the
    // count begins at yesterday. In the case named for the day it ended, the first session runs
    // from the 3rd into the 4th and counts for the 4th only. The 3rd is then a gap and the result
    // is 1; counting by start would give 2.
    const std::vector<StreakCase> cases{
        {"no records", {}, 0},
        {"only early ends", {keptSession("2026-03-04T09:00:00+01:00", "2026-03-04T10:00:00+01:00", true)}, 0},
        {"today, yesterday, the day before",
         {keptSession("2026-03-04T09:00:00+01:00", "2026-03-04T10:00:00+01:00"),
          keptSession("2026-03-03T09:00:00+01:00", "2026-03-03T10:00:00+01:00"),
          keptSession("2026-03-02T09:00:00+01:00", "2026-03-02T10:00:00+01:00")},
         3},
        {"yesterday and the day before, none today yet",
         {keptSession("2026-03-03T09:00:00+01:00", "2026-03-03T10:00:00+01:00"),
          keptSession("2026-03-02T09:00:00+01:00", "2026-03-02T10:00:00+01:00")},
         2},
        {"today and two days ago",
         {keptSession("2026-03-04T09:00:00+01:00", "2026-03-04T10:00:00+01:00"),
          keptSession("2026-03-02T09:00:00+01:00", "2026-03-02T10:00:00+01:00")},
         1},
        {"only two days ago", {keptSession("2026-03-02T09:00:00+01:00", "2026-03-02T10:00:00+01:00")}, 0},
        {"an early end today doesn't count, yesterday does",
         {keptSession("2026-03-04T09:00:00+01:00", "2026-03-04T09:10:00+01:00", true),
          keptSession("2026-03-03T09:00:00+01:00", "2026-03-03T10:00:00+01:00")},
         1},
        {"counted on the day it ended",
         {keptSession("2026-03-03T23:30:00+01:00", "2026-03-04T00:30:00+01:00"),
          keptSession("2026-03-02T23:30:00+01:00", "2026-03-02T23:50:00+01:00")},
         1},
        {"several on one day count once",
         {keptSession("2026-03-04T09:00:00+01:00", "2026-03-04T10:00:00+01:00"),
          keptSession("2026-03-04T11:00:00+01:00", "2026-03-04T12:00:00+01:00"),
          keptSession("2026-03-04T13:00:00+01:00", "2026-03-04T14:00:00+01:00")},
         1},
        {"future records don't start a streak",
         {keptSession("2026-03-06T09:00:00+01:00", "2026-03-06T10:00:00+01:00")},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Streaks::currentStreak(c.records, berlin, now), c.expected);
    }
}

// The steps back are calendar days: the 23-hour day of the spring change
// and the 25-hour one in autumn don't break the run.
TEST(StreaksCurrent, StepsBackOverClockChanges) {
    const Calendar berlin("Europe/Berlin", 1);
    std::vector<SessionRecord> records;
    // Midnight on the 30th is 22:00 UTC on the 29th. Going back a fixed 24 hours from there lands
    // at 23:00 local time on the 28th and skips the short 29th, so the steps must be calendar
    // days. The last record is written with the winter offset, but 00:20 there is 01:20 in Berlin
    // and still the 30th.
    for (const char* day : {"2026-03-28", "2026-03-29", "2026-03-30"}) {
        records.push_back(
            keptSession(std::string(day) + "T00:10:00+01:00", std::string(day) + "T00:20:00+01:00"));
    }
    EXPECT_EQ(Streaks::currentStreak(records, berlin, at("2026-03-30T23:59:00+02:00")), 3);

    records.clear();
    for (const char* day :
         {"2026-10-24T23:30:00+02:00", "2026-10-25T23:30:00+01:00", "2026-10-26T23:30:00+01:00"}) {
        // Start and end are the same moment: a kept session of no length still counts for its day.
        // The 27th has none yet, so the run starts at the 26th.
        records.push_back(keptSession(day, day));
    }
    EXPECT_EQ(Streaks::currentStreak(records, berlin, at("2026-10-27T08:00:00+01:00")), 3);
}

// 2026-03-01 is a Sunday. Weeks start on Sunday (1) or Monday (2).
TEST(StreaksFocus, SumsTheWeekOfTheCalendarPassed) {
    const std::vector<SessionRecord> records{
        keptSession("2026-03-03T09:00:00Z", "2026-03-03T10:30:00Z"), // Tuesday, 90 minutes
        keptSession("2026-03-04T09:00:00Z", "2026-03-04T09:30:00Z",
                    true),                                           // Wednesday, 30 minutes, ended early
        keptSession("2026-03-01T10:00:00Z", "2026-03-01T11:00:00Z"), // Sunday the 1st, 1 hour
        keptSession("2026-03-08T10:00:00Z", "2026-03-08T12:00:00Z"), // Sunday the 8th, 2 hours
    };
    const Date wednesday = at("2026-03-04T12:00:00Z");
    // Weeks from Sunday hold the 1st to the 7th: 5400 + 1800 + 3600 seconds. Weeks from Monday
    // hold the 2nd to the 8th, which swaps the Sunday hour for the two hours of the 8th. The 1800
    // seconds of the early end count in both.
    EXPECT_DOUBLE_EQ(Streaks::focusedSeconds(records, Calendar("UTC", 1), wednesday), 7200 + 3600);
    EXPECT_DOUBLE_EQ(Streaks::focusedSeconds(records, Calendar("UTC", 2), wednesday), 7200 + 7200);
    EXPECT_DOUBLE_EQ(Streaks::focusedSeconds({}, Calendar("UTC", 2), wednesday), 0);
}

TEST(StreaksFocus, ASessionCountsOnlyInTheWeekItStarted) {
    const Calendar mondays("UTC", 2);
    // Starts in the last hour of the week (Sunday 23:30) and runs into Monday.
    const std::vector<SessionRecord> late{keptSession("2026-03-08T23:30:00Z", "2026-03-09T01:00:00Z")};
    // The session isn't split at midnight: all 90 minutes belong to the week of its start, and the
    // next week gets nothing.
    EXPECT_DOUBLE_EQ(Streaks::focusedSeconds(late, mondays, at("2026-03-05T12:00:00Z")), 5400);
    EXPECT_DOUBLE_EQ(Streaks::focusedSeconds(late, mondays, at("2026-03-10T12:00:00Z")), 0);

    // Starts at the first second of a week: that week only, not the one before.
    const std::vector<SessionRecord> midnight{keptSession("2026-03-09T00:00:00Z", "2026-03-09T01:00:00Z")};
    // A week includes its first second and excludes the first second of the next one, so no
    // session is counted twice.
    EXPECT_DOUBLE_EQ(Streaks::focusedSeconds(midnight, mondays, at("2026-03-05T12:00:00Z")), 0);
    EXPECT_DOUBLE_EQ(Streaks::focusedSeconds(midnight, mondays, at("2026-03-10T12:00:00Z")), 3600);
}

} // namespace
} // namespace halvenmoor
