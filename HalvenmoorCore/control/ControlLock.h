#pragma once

// A lock as a chat describes it: a timer, hours on some weekdays, until
// restart, or some saved places named as typed. It becomes a block's lock
// only when the app ties it to this machine (its boot and its places).
// Password, random-text and delay locks are never made here, so a password
// never passes through a chat.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "HalvenmoorCore/control/JSONValue.h"
#include "HalvenmoorCore/model/BlockLock.h"
#include "HalvenmoorCore/model/HourMinute.h"
#include "HalvenmoorCore/model/Place.h"
#include "HalvenmoorCore/model/Weekday.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

struct ControlLock {
    // The same payloads as a block's lock.
    using Timer = BlockLock::Timer;
    using TimeRange = BlockLock::TimeRange;
    struct Restart {
        bool operator==(const Restart&) const = default;
    };
    struct Location {
        PlaceMode mode = PlaceMode::only;
        std::vector<std::string> places; // names as typed, in order
        bool operator==(const Location&) const = default;
    };

    using Payload = std::variant<Timer, TimeRange, Restart, Location>;
    enum class Kind { timer, timeRange, restart, location };

    Payload payload;

    Kind kind() const { return static_cast<Kind>(payload.index()); }
    template <class T> const T* get() const { return std::get_if<T>(&payload); }

    // Reads the "lock" argument of a tool. Dates without a zone are wall
    // times in the calendar's zone; "minutes" count from now. Throws the
    // ControlRefusal of the first problem.
    static ControlLock read(const JSONValue& value, Date now, const Calendar& calendar);

    // The block lock this becomes on this machine: bootID is the current
    // boot's identifier (nothing when it can't be read), places the saved
    // places in stored order. Throws a ControlRefusal when it can't be made.
    BlockLock blockLock(const std::optional<std::string>& bootID, const std::vector<Place>& places,
                        bool placesReadable, bool locationAllowed) const;

    // The identifiers of the saved places with these names (case and
    // surrounding spaces ignored). Throws a ControlRefusal for a name that
    // isn't saved or is saved twice, and when nothing is saved.
    static std::set<Uuid> placeIDs(const std::vector<std::string>& names, const std::vector<Place>& places);

    // The readers of a lock's members, each nothing for text it can't read.
    // "until": an internet date-time, or one of the fixed wall-time forms in
    // the calendar's zone.
    static std::optional<Date> readDate(std::string_view text, const Calendar& calendar);
    // "start", "end": hours 0...23 and minutes 0...59, "H:MM" or "HH:MM".
    static std::optional<HourMinute> readTimeOfDay(std::string_view text);
    // A day by its first three letters in English, any case.
    static std::optional<Weekday> readWeekday(std::string_view text);

    bool operator==(const ControlLock&) const = default;
};

} // namespace halvenmoor

template <> struct std::hash<halvenmoor::ControlLock> {
    std::size_t operator()(const halvenmoor::ControlLock& lock) const;
};
