#pragma once

#include <optional>
#include <set>

#include "HalvenmoorCore/model/HourMinute.h"
#include "HalvenmoorCore/model/Tier.h"
#include "HalvenmoorCore/model/Weekday.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/JsonTypes.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

// A window of time: a moment is inside when start <= moment < end.
struct DateInterval {
    Date start;
    Date end;

    bool contains(Date moment) const { return moment >= start && moment < end; }
    double duration() const { return end - start; }

    bool operator==(const DateInterval&) const = default;
};

// Starts sessions on its own: on the listed weekdays at `start` it runs one
// block at one tier until `end`, which at or before `start` falls on the next day.
struct Schedule {
    Uuid id;
    Uuid blockID;
    Tier tier = Tier::gentle;
    std::set<Weekday> weekdays;
    HourMinute start;
    HourMinute end;
    bool enabled = false;

    // The window that contains `moment`, reckoned in `calendar`'s days and
    // times of day; every moment inside one window gives the same window.
    // The window beginning on the moment's own day is tried before the one
    // that began the day before and runs past midnight.
    std::optional<DateInterval> occurrence(Date moment, const Calendar& calendar) const;

    bool operator==(const Schedule&) const = default;
};

// All seven keys are written and all are required when reading.
Json toJson(const Schedule& schedule, const JsonCodec& codec);
void fromJson(const Json& json, Schedule& schedule, const JsonCodec& codec);

} // namespace halvenmoor
