#include "HalvenmoorCore/support/Calendar.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

// A moment given in UTC.
Date utc(int year, unsigned month, unsigned day, int hour = 0, int minute = 0, int second = 0) {
    using namespace std::chrono;
    const sys_days days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
    const auto seconds = duration_cast<std::chrono::seconds>(days.time_since_epoch()).count();
    return Date::fromUnix(static_cast<double>(seconds + hour * 3600 + minute * 60 + second));
}

constexpr double hour = 3600;

TEST(CalendarTest, WeekdaysCountFromSundayInTheCalendarsZone) {
    const Calendar utcCalendar("UTC", 1);
    // 2026-03-01 is a Sunday.
    for (int offset = 0; offset < 7; ++offset) {
        EXPECT_EQ(utcCalendar.weekday(utc(2026, 3, 1, 12) + offset * 24 * hour), offset + 1) << offset;
    }
    // The same moment is Monday in Berlin and still Saturday in New York.
    EXPECT_EQ(Calendar("Europe/Berlin", 1).weekday(utc(2026, 3, 1, 23, 30)), 2);
    EXPECT_EQ(Calendar("America/New_York", 1).weekday(utc(2026, 3, 1, 3)), 7);
    // The first weekday changes no weekday number.
    EXPECT_EQ(Calendar("UTC", 2).weekday(utc(2026, 3, 1, 12)), 1);
}

TEST(CalendarTest, PartsAreWallTimeInTheZone) {
    const Calendar berlin("Europe/Berlin", 2);
    const auto parts = berlin.parts(utc(2026, 7, 4, 22, 5, 9) + 0.75);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->year, 2026);
    EXPECT_EQ(parts->month, 7);
    EXPECT_EQ(parts->day, 5);
    EXPECT_EQ(parts->hour, 0);
    EXPECT_EQ(parts->minute, 5);
    EXPECT_EQ(parts->second, 9);
    EXPECT_EQ(parts->weekday, 1);
    EXPECT_EQ(berlin.hour(utc(2026, 1, 4, 22, 5)), 23);
    EXPECT_EQ(berlin.minute(utc(2026, 1, 4, 22, 5)), 5);
}

TEST(CalendarTest, SettingTimeAcrossClockChanges) {
    struct Case {
        const char* zone;
        Date day; // any moment of the local day
        int hour, minute, second;
        Date expected;
    };
    const std::vector<Case> cases = {
        // Berlin springs forward 02:00 -> 03:00 on 2026-03-29: 02:30 doesn't
        // exist and becomes 03:00, the first wall time after the gap.
        {"Europe/Berlin", utc(2026, 3, 29, 10), 2, 30, 0, utc(2026, 3, 29, 1, 0)},
        {"Europe/Berlin", utc(2026, 3, 29, 10), 2, 0, 0, utc(2026, 3, 29, 1, 0)},
        {"Europe/Berlin", utc(2026, 3, 29, 10), 1, 59, 59, utc(2026, 3, 29, 0, 59, 59)},
        {"Europe/Berlin", utc(2026, 3, 29, 10), 3, 30, 0, utc(2026, 3, 29, 1, 30)},
        // It falls back 03:00 -> 02:00 on 2026-10-25: 02:30 happens twice and
        // the first (summer time) one is taken.
        {"Europe/Berlin", utc(2026, 10, 25, 10), 2, 30, 0, utc(2026, 10, 25, 0, 30)},
        {"Europe/Berlin", utc(2026, 10, 25, 10), 3, 30, 0, utc(2026, 10, 25, 2, 30)},
        // New York: forward on 2026-03-08 at 02:00, back on 2026-11-01 at 02:00.
        {"America/New_York", utc(2026, 3, 8, 17), 2, 30, 0, utc(2026, 3, 8, 7, 0)},
        {"America/New_York", utc(2026, 11, 1, 17), 1, 30, 0, utc(2026, 11, 1, 5, 30)},
        {"America/New_York", utc(2026, 11, 1, 17), 23, 59, 59, utc(2026, 11, 2, 4, 59, 59)},
        // The day is the local one even when the UTC date differs.
        {"America/New_York", utc(2026, 6, 2, 2), 9, 0, 0, utc(2026, 6, 1, 13, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Calendar(c.zone, 1).settingTime(c.day, c.hour, c.minute, c.second), c.expected)
            << c.zone << " " << c.hour << ":" << c.minute << ":" << c.second;
    }
}

TEST(CalendarTest, SettingTimeRefusesOutOfRangeFields) {
    const Calendar berlin("Europe/Berlin", 1);
    const Date day = utc(2026, 5, 5, 12);
    for (const auto& [h, m, s] : std::vector<std::tuple<int, int, int>>{
             {24, 0, 0}, {25, 0, 0}, {-1, 0, 0}, {12, 60, 0}, {12, -1, 0}, {12, 0, 60}, {12, 0, -1}}) {
        EXPECT_EQ(berlin.settingTime(day, h, m, s), std::nullopt) << h << ":" << m << ":" << s;
    }
    EXPECT_EQ(berlin.settingTime(day, 23, 59, 59), utc(2026, 5, 5, 21, 59, 59));
}

TEST(CalendarTest, StartOfDay) {
    const Calendar berlin("Europe/Berlin", 1);
    EXPECT_EQ(berlin.startOfDay(utc(2026, 3, 29, 20)), utc(2026, 3, 28, 23));
    EXPECT_EQ(berlin.startOfDay(utc(2026, 3, 28, 23)), utc(2026, 3, 28, 23)); // already midnight
    EXPECT_EQ(berlin.startOfDay(utc(2026, 3, 28, 22, 59, 59) + 0.5), utc(2026, 3, 27, 23));
    EXPECT_EQ(berlin.startOfDay(utc(2026, 10, 25, 23, 30)), utc(2026, 10, 25, 23)); // after the 25-hour day
    // Santiago moves its clocks at midnight, so 2026-09-06 starts at 01:00.
    EXPECT_EQ(Calendar("America/Santiago", 1).startOfDay(utc(2026, 9, 6, 15)), utc(2026, 9, 6, 4));
}

TEST(CalendarTest, AddingDaysKeepsTheWallTime) {
    const Calendar berlin("Europe/Berlin", 1);
    // Noon to noon across the 23-hour and the 25-hour day.
    const Date beforeSpring = utc(2026, 3, 28, 11);
    EXPECT_EQ(berlin.addingDays(beforeSpring, 1), utc(2026, 3, 29, 10));
    EXPECT_EQ(*berlin.addingDays(beforeSpring, 1) - beforeSpring, 23 * hour);
    EXPECT_EQ(berlin.addingDays(utc(2026, 3, 29, 10), -1), beforeSpring);
    const Date beforeAutumn = utc(2026, 10, 24, 10);
    EXPECT_EQ(*berlin.addingDays(beforeAutumn, 1) - beforeAutumn, 25 * hour);
    EXPECT_EQ(berlin.addingDays(beforeAutumn, 7), utc(2026, 10, 31, 11));
    EXPECT_EQ(berlin.addingDays(beforeAutumn, 0), beforeAutumn);
    // A month's end and a leap day.
    EXPECT_EQ(Calendar("UTC", 1).addingDays(utc(2028, 2, 28, 6), 1), utc(2028, 2, 29, 6));
    EXPECT_EQ(Calendar("UTC", 1).addingDays(utc(2026, 1, 31, 6), 1), utc(2026, 2, 1, 6));

    EXPECT_TRUE(berlin.isSameDay(utc(2026, 3, 28, 23), utc(2026, 3, 29, 21, 59)));
    EXPECT_FALSE(berlin.isSameDay(utc(2026, 3, 28, 22, 59), utc(2026, 3, 28, 23)));
}

TEST(CalendarTest, WeekIntervalFollowsTheFirstWeekday) {
    struct Case {
        int firstWeekday;
        Date date;
        Date start;
        Date end;
    };
    const std::vector<Case> cases = {
        // Wednesday 2026-03-25 in Berlin.
        {1, utc(2026, 3, 25, 12), utc(2026, 3, 21, 23), utc(2026, 3, 28, 23)},
        // With Monday first the week takes in the spring change: 167 hours.
        {2, utc(2026, 3, 25, 12), utc(2026, 3, 22, 23), utc(2026, 3, 29, 22)},
        // A Sunday opens its week when Sunday is first and closes it when Monday is.
        {1, utc(2026, 3, 29, 12), utc(2026, 3, 28, 23), utc(2026, 4, 4, 22)},
        {2, utc(2026, 3, 29, 12), utc(2026, 3, 22, 23), utc(2026, 3, 29, 22)},
        // The first moment of a week belongs to it; the last moment of the week before doesn't.
        {2, utc(2026, 3, 22, 23), utc(2026, 3, 22, 23), utc(2026, 3, 29, 22)},
        {2, utc(2026, 3, 22, 22, 59, 59), utc(2026, 3, 15, 23), utc(2026, 3, 22, 23)},
        // Saturday first.
        {7, utc(2026, 3, 25, 12), utc(2026, 3, 20, 23), utc(2026, 3, 27, 23)},
    };
    for (const auto& c : cases) {
        const auto week = Calendar("Europe/Berlin", c.firstWeekday).weekInterval(c.date);
        ASSERT_TRUE(week);
        EXPECT_EQ(week->first, c.start) << c.firstWeekday << " " << c.date.unix();
        EXPECT_EQ(week->second, c.end) << c.firstWeekday << " " << c.date.unix();
    }
}

TEST(CalendarTest, UnusableZoneWeekdayOrDateFails) {
    const Date date = utc(2026, 3, 25, 12);
    for (const auto& calendar : {Calendar("Nowhere/Atlantis", 1), Calendar("UTC", 0), Calendar("UTC", 8)}) {
        EXPECT_EQ(calendar.parts(date), std::nullopt);
        EXPECT_EQ(calendar.weekday(date), std::nullopt);
        EXPECT_EQ(calendar.startOfDay(date), std::nullopt);
        EXPECT_EQ(calendar.addingDays(date, 1), std::nullopt);
        EXPECT_EQ(calendar.weekInterval(date), std::nullopt);
        EXPECT_EQ(calendar.settingTime(date, 1, 0), std::nullopt);
        EXPECT_FALSE(calendar.isSameDay(date, date));
    }
    const Calendar utcCalendar("UTC", 1);
    for (const double wild : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
        EXPECT_EQ(utcCalendar.weekday(Date{wild}), std::nullopt);
        EXPECT_EQ(utcCalendar.startOfDay(Date{-wild}), std::nullopt);
    }
}

TEST(CalendarTest, CopiesAreIndependentAndSharingIsSafe) {
    std::optional<Calendar> original(Calendar("Europe/Berlin", 2));
    Calendar copy = *original;
    Calendar assigned("UTC", 1);
    assigned = copy;
    original.reset();
    EXPECT_EQ(copy.timeZoneId(), "Europe/Berlin");
    EXPECT_EQ(assigned.firstWeekday(), 2);
    EXPECT_EQ(assigned.startOfDay(utc(2026, 3, 29, 20)), utc(2026, 3, 28, 23));

    // Several threads asking one calendar get the answers one thread gets.
    const Date base = utc(2026, 3, 20, 12);
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                const Date date = base + (i % 20) * 24 * hour;
                const auto start = copy.startOfDay(date);
                const auto week = copy.weekInterval(date);
                if (!start || copy.hour(*start) != 0 || !week || week->first > date) {
                    ++failures[t];
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(CalendarTest, CurrentUsesTheProcessZoneAndLocale) {
    const Calendar current = Calendar::current();
    EXPECT_GE(current.firstWeekday(), 1);
    EXPECT_LE(current.firstWeekday(), 7);
    EXPECT_FALSE(current.timeZoneId().empty());
    const Date now = Date::now();
    EXPECT_NEAR(now.unix(), static_cast<double>(std::time(nullptr)), 2.0);
    EXPECT_TRUE(current.isSameDay(now, now));
    EXPECT_TRUE(current.weekInterval(now));
}

} // namespace
} // namespace halvenmoor
