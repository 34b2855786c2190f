#pragma once

// Moments as the connector reads them from a chat and writes them back:
// internet date-times with a zone, wall times in the user's zone, and days
// given as year, month and day.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

struct ControlTime {
    // The identifier of the process's time zone ("Europe/Berlin").
    static std::string currentTimeZone();

    // "2026-12-02T18:00:00+01:00" in the zone, or "...Z" where its offset is
    // zero; whole seconds, the fraction cut off. A moment too far out to
    // write is written as the farthest one that can be.
    static std::string internetText(Date date, std::string_view timeZone);

    // An internet date-time: a full date, "T", hours, minutes and seconds
    // with colons, an optional fraction, and "Z" or an offset like "+01:00".
    static std::optional<Date> readInternet(std::string_view text);

    // A wall time without a zone, read in the zone: "2026-12-02T18:00:00",
    // "2026-12-02T18:00", "2026-12-02 18:00:00" or "2026-12-02 18:00", tried
    // in that order; the whole text must be used. A wall time that the zone
    // skips doesn't exist and isn't read; one it repeats is the first.
    static std::optional<Date> readLocal(std::string_view text, std::string_view timeZone);

    // The first moment of year-month-day in the calendar's zone, months and
    // days out of range rolling over as the calendar counts them (month 13
    // is January of the next year). Nothing for values the calendar can't
    // count with.
    static std::optional<Date> day(const Calendar& calendar, std::int64_t year, std::int64_t month,
                                   std::int64_t day);
};

} // namespace halvenmoor
