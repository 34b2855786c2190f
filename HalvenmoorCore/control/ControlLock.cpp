#include "HalvenmoorCore/control/ControlLock.h"

#include <array>
#include <functional>
#include <utility>

#include "HalvenmoorCore/control/ControlArguments.h"
#include "HalvenmoorCore/control/ControlRefusal.h"
#include "HalvenmoorCore/control/ControlRequest.h"
#include "HalvenmoorCore/control/ControlText.h"
#include "HalvenmoorCore/control/ControlTime.h"
#include "HalvenmoorCore/support/Hashing.h"
#include "HalvenmoorCore/support/Saturating.h"
#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

const ControlRefusal& whichLock() {
    static const ControlRefusal refusal("Say which lock: timer, time_range, restart or location.");
    return refusal;
}

const std::vector<std::string>& argumentNames(ControlLock::Kind kind) {
    static const std::array<std::vector<std::string>, 4> names = {
        std::vector<std::string>{"kind", "until", "minutes"},
        std::vector<std::string>{"kind", "start", "end", "days"},
        std::vector<std::string>{"kind"},
        std::vector<std::string>{"kind", "mode", "places", "place", "where"},
    };
    return names[static_cast<std::size_t>(kind)];
}

// The kind a chat names, or the refusal for a kind chat can't set.
ControlLock::Kind kindNamed(std::string_view typed) {
    std::string name = lowercased(typed);
    for (char& c : name) {
        if (c == ' ') {
            c = '_';
        }
    }
    if (name.empty()) {
        throw whichLock();
    }
    if (name == "timer") {
        return ControlLock::Kind::timer;
    }
    if (name == "time_range" || name == "timerange") {
        return ControlLock::Kind::timeRange;
    }
    if (name == "restart" || name == "until_restart") {
        return ControlLock::Kind::restart;
    }
    if (name == "location" || name == "place" || name == "places" || name == "at_a_place") {
        return ControlLock::Kind::location;
    }
    if (name == "password") {
        throw ControlRefusal::password();
    }
    if (name == "none") {
        throw ControlRefusal::removeLock();
    }
    throw ControlRefusal::otherLock();
}

ControlLock readTimer(const ControlArguments& lock, Date now, const Calendar& calendar) {
    const auto minutes = lock.wholeNumber("minutes");
    if (!minutes) {
        const auto until = lock.text("until");
        if (!until) {
            throw ControlRefusal("A timer needs until (a date and time) or minutes.");
        }
        const auto date = ControlLock::readDate(*until, calendar);
        if (!date) {
            throw ControlRefusal("Couldn't read \u201C" + *until +
                                 "\u201D as a date. Use ISO 8601, like 2026-12-02T18:00.");
        }
        return ControlLock{ControlLock::Timer{*date}};
    }
    if (*minutes < 1 || lock.has("until")) {
        throw ControlRefusal("Give minutes (1 or more) or until, not both.");
    }
    // Any count of minutes makes a finite moment, however far out; the rules
    // refuse one beyond the longest timer instead of it wrapping round.
    return ControlLock{ControlLock::Timer{now + static_cast<double>(saturatingMul(*minutes, 60))}};
}

ControlLock readTimeRange(const ControlArguments& lock) {
    static const ControlRefusal badTime("A time range needs start and end as HH:MM, 24-hour.");
    const auto timeOf = [&](std::string_view key) {
        const auto text = lock.text(key);
        const auto time = text ? ControlLock::readTimeOfDay(*text) : std::nullopt;
        if (!time) {
            throw badTime;
        }
        return *time;
    };
    ControlLock::TimeRange range;
    range.start = timeOf("start");
    range.end = timeOf("end");
    for (const std::string& entry : lock.list("days")) {
        const auto day = ControlLock::readWeekday(entry);
        if (!day) {
            throw ControlRefusal("\u201C" + entry +
                                 "\u201D isn't a day. Use mon, tue, wed, thu, fri, sat, sun.");
        }
        range.days.insert(*day);
    }
    if (range.days.empty()) {
        range.days.insert(allWeekdays.begin(), allWeekdays.end());
    }
    return ControlLock{std::move(range)};
}

ControlLock readLocation(const ControlArguments& lock) {
    ControlLock::Location location;
    if (const auto mode = lock.text("mode")) {
        const std::string lower = lowercased(*mode);
        const std::string_view word = trimmedASCII(lower);
        if (word == "only" || word == "at") {
            location.mode = PlaceMode::only;
        } else if (word == "except") {
            location.mode = PlaceMode::except;
        } else {
            throw ControlRefusal("A location lock's mode is only (blocks only there) or except (blocks "
                                 "everywhere but there).");
        }
    }
    location.places = lock.list("places");
    // "place" is no member of the schema, only what chat tends to write:
    // one name as it stands.
    const auto place = lock.listOrText("place");
    location.places.insert(location.places.end(), place.begin(), place.end());
    if (location.places.empty()) {
        throw ControlRefusal(
            "Name at least one saved place, like {\"places\": [\"Home\"]}. get_status lists them.");
    }
    return ControlLock{std::move(location)};
}

} // namespace

ControlLock ControlLock::read(const JSONValue& value, Date now, const Calendar& calendar) {
    const JSONObject* object = value.asObject();
    if (!object) {
        throw ControlRefusal("The lock must be an object with a kind.");
    }
    const ControlArguments lock(*object);
    const auto kindText = lock.text("kind");
    if (!kindText) {
        throw whichLock();
    }
    const Kind kind = kindNamed(*kindText);
    if (const auto unknown = lock.firstUnknownKey(argumentNames(kind))) {
        throw ControlRequest::refusalForUnknownArgument(*unknown);
    }
    switch (kind) {
    case Kind::timer:
        return readTimer(lock, now, calendar);
    case Kind::timeRange:
        return readTimeRange(lock);
    case Kind::restart:
        return ControlLock{Restart{}};
    case Kind::location:
        return readLocation(lock);
    }
    throw whichLock();
}

BlockLock ControlLock::blockLock(const std::optional<std::string>& bootID, const std::vector<Place>& places,
                                 bool placesReadable, bool locationAllowed) const {
    switch (kind()) {
    case Kind::timer:
        return BlockLock::timer(get<Timer>()->until);
    case Kind::timeRange: {
        const TimeRange& range = *get<TimeRange>();
        return BlockLock::timeRange(range.start, range.end, range.days);
    }
    case Kind::restart:
        if (!bootID) {
            throw ControlRefusal::noBootID();
        }
        return BlockLock::restart(*bootID);
    case Kind::location:
        if (!placesReadable) {
            throw ControlRefusal::placesUnreadable();
        }
        if (!locationAllowed) {
            throw ControlRefusal::locationOff();
        }
        return BlockLock::location(get<Location>()->mode, placeIDs(get<Location>()->places, places));
    }
    throw ControlRefusal::otherLock();
}

std::set<Uuid> ControlLock::placeIDs(const std::vector<std::string>& names,
                                     const std::vector<Place>& places) {
    if (places.empty()) {
        throw ControlRefusal::noPlaces();
    }
    std::set<Uuid> ids;
    for (const std::string& typed : names) {
        const std::string_view name = trimmedWhitespace(typed);
        const Place* match = nullptr;
        for (const Place& place : places) {
            if (!sameIgnoringCase(trimmedASCII(place.name), name)) {
                continue;
            }
            if (match) {
                throw ControlRefusal("More than one saved place is called \u201C" + std::string(name) +
                                     "\u201D. Rename one in the Halven Moor app.");
            }
            match = &place;
        }
        if (!match) {
            std::vector<std::string> saved;
            for (const Place& place : places) {
                saved.push_back(place.name);
            }
            throw ControlRefusal::unknownPlace(name, saved);
        }
        ids.insert(match->id);
    }
    if (ids.empty()) {
        throw ControlRefusal::noPlaces();
    }
    return ids;
}

std::optional<Date> ControlLock::readDate(std::string_view text, const Calendar& calendar) {
    const std::string_view trimmed = trimmedWhitespace(text);
    if (const auto date = ControlTime::readInternet(trimmed)) {
        return date;
    }
    return ControlTime::readLocal(trimmed, calendar.timeZoneId());
}

std::optional<HourMinute> ControlLock::readTimeOfDay(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::string_view rest = trimmedASCII(text);
    while (true) {
        const auto colon = rest.find(':');
        const std::string_view piece = rest.substr(0, colon);
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
        if (colon == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(colon + 1);
    }
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    const auto hour = ControlText::integer(pieces[0]);
    const auto minute = ControlText::integer(pieces[1]);
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) {
        return std::nullopt;
    }
    return HourMinute{*hour, *minute};
}

std::optional<Weekday> ControlLock::readWeekday(std::string_view text) {
    static constexpr std::array<std::string_view, 7> names = {"sun", "mon", "tue", "wed",
                                                              "thu", "fri", "sat"};
    const std::string lower = lowercased(trimmedASCII(text));
    CharacterScanner characters(lower);
    std::size_t length = 0;
    for (int i = 0; i < 3; ++i) {
        const auto character = characters.next();
        if (!character) {
            break;
        }
        length = static_cast<std::size_t>(character->data() + character->size() - lower.data());
    }
    const std::string_view start(lower.data(), length);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (start == names[i]) {
            return allWeekdays[i];
        }
    }
    return std::nullopt;
}

} // namespace halvenmoor

std::size_t std::hash<halvenmoor::ControlLock>::operator()(const halvenmoor::ControlLock& lock) const {
    using namespace halvenmoor;
    std::size_t seed = std::hash<std::size_t>{}(lock.payload.index());
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, ControlLock::Timer>) {
                seed = hashCombine(seed, std::hash<double>{}(payload.until.sinceReference));
            } else if constexpr (std::is_same_v<T, ControlLock::TimeRange>) {
                for (const auto value :
                     {payload.start.hour, payload.start.minute, payload.end.hour, payload.end.minute}) {
                    seed = hashCombine(seed, std::hash<std::int64_t>{}(value));
                }
                for (const Weekday day : payload.days) {
                    seed = hashCombine(seed, std::hash<int>{}(rawValue(day)));
                }
            } else if constexpr (std::is_same_v<T, ControlLock::Location>) {
                seed = hashCombine(seed, std::hash<int>{}(static_cast<int>(payload.mode)));
                for (const std::string& place : payload.places) {
                    seed = hashCombine(seed, std::hash<std::string>{}(place));
                }
            }
        },
        lock.payload);
    return seed;
}
