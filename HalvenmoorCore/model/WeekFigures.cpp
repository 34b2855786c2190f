#include "HalvenmoorCore/model/WeekFigures.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "HalvenmoorCore/model/Streaks.h"

namespace halvenmoor::WeekFigures {

std::vector<DayGroup> dayGroups(const std::vector<SessionRecord>& records, const Calendar& calendar) {
    std::map<Date, std::vector<SessionRecord>> byDay;
    for (const SessionRecord& record : records) {
        const Date day = calendar.startOfDay(record.startedAt).value_or(record.startedAt);
        byDay[day].push_back(record);
    }
    std::vector<DayGroup> groups;
    groups.reserve(byDay.size());
    for (auto it = byDay.rbegin(); it != byDay.rend(); ++it) {
        std::vector<SessionRecord> day = std::move(it->second);
        std::stable_sort(day.begin(), day.end(), [](const SessionRecord& a, const SessionRecord& b) {
            return a.startedAt > b.startedAt;
        });
        groups.push_back({it->first, std::move(day)});
    }
    return groups;
}

std::vector<SessionRecord> weekRecords(const std::vector<SessionRecord>& records, const Calendar& calendar,
                                       Date now) {
    std::vector<SessionRecord> inWeek;
    const auto week = calendar.weekInterval(now);
    if (!week) {
        return inWeek;
    }
    for (const SessionRecord& record : records) {
        if (record.startedAt >= week->first && record.startedAt < week->second) {
            inWeek.push_back(record);
        }
    }
    return inWeek;
}

std::array<double, 7> dailySeconds(const std::vector<SessionRecord>& records, const Calendar& calendar,
                                   Date now) {
    std::array<double, 7> seconds{};
    const auto week = calendar.weekInterval(now);
    if (!week) {
        return seconds;
    }
    const std::vector<SessionRecord> inWeek = weekRecords(records, calendar, now);
    for (int i = 0; i < 7; ++i) {
        const auto day = calendar.addingDays(week->first, i);
        if (!day) {
            continue;
        }
        for (const SessionRecord& record : inWeek) {
            if (calendar.isSameDay(record.startedAt, *day)) {
                seconds[static_cast<std::size_t>(i)] += record.endedAt - record.startedAt;
            }
        }
    }
    return seconds;
}

double lastWeekSeconds(const std::vector<SessionRecord>& records, const Calendar& calendar, Date now) {
    const auto weekBefore = calendar.addingDays(now, -7);
    return weekBefore ? Streaks::focusedSeconds(records, calendar, *weekBefore) : 0;
}

std::array<int, 7> weekdayOrder(int firstWeekday) {
    std::array<int, 7> order{};
    for (int i = 0; i < 7; ++i) {
        order[static_cast<std::size_t>(i)] = (((firstWeekday - 1 + i) % 7) + 7) % 7 + 1;
    }
    return order;
}

Comparison compare(double thisWeek, double lastWeek) {
    const double difference = thisWeek - lastWeek;
    if (std::abs(difference) < 60) {
        return {};
    }
    if (difference > 0) {
        return {Comparison::Kind::more, difference};
    }
    return {Comparison::Kind::less, -difference};
}

int keptCount(const std::vector<SessionRecord>& records) {
    return static_cast<int>(
        std::count_if(records.begin(), records.end(), [](const SessionRecord& r) { return !r.endedEarly; }));
}

} // namespace halvenmoor::WeekFigures
