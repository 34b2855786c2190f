#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// The user's calendar: Gregorian days and weeks in a time zone, with the
// first weekday of the user's locale. Weekdays count from Sunday = 1 to
// Saturday = 7. Every question may fail (nullopt), as a calendar lookup can.
// Safe to use from several threads.
class Calendar {
  public:
    // The process's time zone (TZ or the system's) and the locale's first weekday.
    static Calendar current();
    // An explicit zone ("Europe/Berlin", "UTC") and first weekday (1...7).
    Calendar(const std::string& timeZoneId, int firstWeekday);
    ~Calendar();
    Calendar(const Calendar&);
    Calendar& operator=(const Calendar&);
    Calendar(Calendar&&) noexcept;
    Calendar& operator=(Calendar&&) noexcept;

    struct Parts {
        int year = 0;
        int month = 0; // 1...12
        int day = 0;   // 1...31
        int hour = 0;
        int minute = 0;
        int second = 0;
        int weekday = 0; // 1 = Sunday ... 7 = Saturday
    };

    std::optional<Parts> parts(Date date) const;
    std::optional<int> weekday(Date date) const;
    std::optional<int> hour(Date date) const;
    std::optional<int> minute(Date date) const;

    // Midnight (or the first moment) of the day that contains date.
    std::optional<Date> startOfDay(Date date) const;
    // The same wall time `days` calendar days later (or earlier), which is not
    // always 86400 s away.
    std::optional<Date> addingDays(Date date, int days) const;
    // [start, end) of the week that contains date, by this calendar's first weekday.
    std::optional<std::pair<Date, Date>> weekInterval(Date date) const;
    // The moment on date's day at hour:minute:second. A wall time that doesn't
    // exist (skipped by a clock change) becomes the next valid one; a repeated
    // wall time is its first occurrence.
    std::optional<Date> settingTime(Date date, int hour, int minute, int second = 0) const;
    // Whether two dates fall on the same calendar day.
    bool isSameDay(Date a, Date b) const;

    int firstWeekday() const { return firstWeekday_; }
    const std::string& timeZoneId() const { return timeZoneId_; }

  private:
    struct Impl;
    std::string timeZoneId_;
    int firstWeekday_ = 1;
    std::unique_ptr<Impl> impl_;
};

} // namespace halvenmoor
