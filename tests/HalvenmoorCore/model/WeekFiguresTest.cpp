#include "HalvenmoorCore/model/WeekFigures.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Berlin.h"
#include "tests/support/Dates.h"

namespace halvenmoor {
namespace {

using testing::berlin;

using testing::at;

SessionRecord record(const std::string& name, const std::string& start, const std::string& end,
                     bool early = false) {
    return SessionRecord{Uuid::random(), name, Tier::gentle, at(start), at(end), early, std::nullopt};
}

std::vector<std::string> names(const std::vector<SessionRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) {
        out.push_back(r.blockName);
    }
    return out;
}

// The week of Monday 23 March 2026 in Berlin holds the spring clock change
// (Sunday 29 March has 23 hours).
TEST(WeekFigures, GroupsDaysNewestFirstAcrossMidnightAndClockChange) {
    const std::vector<SessionRecord> records{
        record("Mon late", "2026-03-23T22:30:00+01:00", "2026-03-24T00:30:00+01:00"),
        record("Sun early", "2026-03-29T01:30:00+01:00", "2026-03-29T03:10:00+02:00"),
        record("Sun noon", "2026-03-29T12:00:00+02:00", "2026-03-29T12:30:00+02:00"),
        record("Mon noon", "2026-03-23T12:00:00+01:00", "2026-03-23T12:30:00+01:00"),
    };
    const auto groups = WeekFigures::dayGroups(records, berlin());
    ASSERT_EQ(groups.size(), 2U);
    EXPECT_EQ(groups[0].day, at("2026-03-29T00:00:00+01:00"));
    EXPECT_EQ(names(groups[0].records), (std::vector<std::string>{"Sun noon", "Sun early"}));
    EXPECT_EQ(groups[1].day, at("2026-03-23T00:00:00+01:00"));
    EXPECT_EQ(names(groups[1].records), (std::vector<std::string>{"Mon late", "Mon noon"}));
}

TEST(WeekFigures, DailySecondsCountEachSessionWholeOnItsStartDay) {
    const std::vector<SessionRecord> records{
        record("Mon late", "2026-03-23T23:30:00+01:00", "2026-03-24T00:30:00+01:00"),
        record("Sun over change", "2026-03-29T01:30:00+01:00", "2026-03-29T03:30:00+02:00"),
        record("next week's first instant", "2026-03-30T00:00:00+02:00", "2026-03-30T01:00:00+02:00"),
        record("last week", "2026-03-22T10:00:00+01:00", "2026-03-22T12:00:00+01:00"),
    };
    const Date now = at("2026-03-26T10:00:00+01:00");
    const auto daily = WeekFigures::dailySeconds(records, berlin(), now);
    EXPECT_EQ(daily, (std::array<double, 7>{3600, 0, 0, 0, 0, 0, 3600}));
    EXPECT_EQ(names(WeekFigures::weekRecords(records, berlin(), now)),
              (std::vector<std::string>{"Mon late", "Sun over change"}));
    EXPECT_DOUBLE_EQ(WeekFigures::lastWeekSeconds(records, berlin(), now), 7200);
    // The first day of the autumn week has 25 hours, the bars still line up.
    const std::vector<SessionRecord> autumn{
        record("Sun after change", "2026-10-25T23:00:00+01:00", "2026-10-25T23:30:00+01:00")};
    EXPECT_EQ(WeekFigures::dailySeconds(autumn, berlin(), at("2026-10-22T10:00:00+02:00")),
              (std::array<double, 7>{0, 0, 0, 0, 0, 0, 1800}));
}

TEST(WeekFigures, WeekdayOrderFollowsTheFirstWeekday) {
    EXPECT_EQ(WeekFigures::weekdayOrder(1), (std::array<int, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(WeekFigures::weekdayOrder(2), (std::array<int, 7>{2, 3, 4, 5, 6, 7, 1}));
    EXPECT_EQ(WeekFigures::weekdayOrder(7), (std::array<int, 7>{7, 1, 2, 3, 4, 5, 6}));
}

TEST(WeekFigures, ComparisonCallsUnderAMinuteTheSame) {
    using Kind = WeekFigures::Comparison::Kind;
    struct Case {
        double thisWeek, lastWeek;
        Kind kind;
        double seconds;
    };
    const std::vector<Case> cases{
        {10800, 10770, Kind::same, 0}, {10800, 10830, Kind::same, 0}, {7200, 10800, Kind::less, 3600},
        {5490, 5400, Kind::more, 90},  {60, 0, Kind::more, 60},       {0, 0, Kind::same, 0},
    };
    for (const Case& c : cases) {
        const auto result = WeekFigures::compare(c.thisWeek, c.lastWeek);
        EXPECT_EQ(result.kind, c.kind) << c.thisWeek << " vs " << c.lastWeek;
        EXPECT_DOUBLE_EQ(result.seconds, c.seconds) << c.thisWeek << " vs " << c.lastWeek;
    }
    EXPECT_EQ(WeekFigures::keptCount({record("a", "2026-03-23T10:00:00Z", "2026-03-23T11:00:00Z", true),
                                      record("b", "2026-03-23T12:00:00Z", "2026-03-23T13:00:00Z")}),
              1);
}

} // namespace
} // namespace halvenmoor
