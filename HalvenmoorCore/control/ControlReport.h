#pragma once

// The connector's reply bodies: the app's records (blocks, locks, places,
// sessions, finished sessions, blocked events, the outcome of an addition)
// as JSON values, and the one-line text a reply carries. Pure functions;
// moments are written in the given time zone, by default the process's.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/control/ControlMerge.h"
#include "HalvenmoorCore/control/ControlTime.h"
#include "HalvenmoorCore/control/JSONValue.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/BlockLock.h"
#include "HalvenmoorCore/model/BlockedEvent.h"
#include "HalvenmoorCore/model/Place.h"
#include "HalvenmoorCore/model/Schedule.h"
#include "HalvenmoorCore/model/Session.h"
#include "HalvenmoorCore/model/SessionRecord.h"
#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

struct ControlReport {
    // A reply never holds more than the socket's line carries, so a long
    // list shows its first entries: at most shownEntries of them, in about
    // shownBytes of text (the first always), with "<key>_total" counting
    // them all and a note saying where to see the rest. A list that fits is
    // shown whole, as it always was.
    static constexpr std::size_t shownEntries = 100;
    static constexpr std::size_t shownBytes = 16 * 1024;
    // An entry a reply echoes back as refused (typed, not stored, so of any
    // length) shows at most this many characters.
    static constexpr std::size_t shownCharacters = 200;
    // What a reply says when it left entries out.
    static const std::string& notShownNote();

    // "2026-12-02T18:00:00+01:00" (or "Z"), whole seconds, in the zone.
    static std::string time(Date date, std::string_view timeZone);

    // The names of the saved places, in order.
    static JSONValue places(const std::vector<Place>& places);
    // The lock, naming its places by the saved places' names.
    static JSONValue lock(const BlockLock& lock, const std::vector<Place>& places,
                          const std::string& timeZone = ControlTime::currentTimeZone());
    // The short description of a block; a dictionary the caller may add to.
    static JSONObject summary(const Block& block, bool locked, const std::vector<Place>& places,
                              const std::string& timeZone = ControlTime::currentTimeZone());
    // The full description of a block: sites, apps and exceptions listed,
    // long lists cut to their first entries.
    static JSONValue block(const Block& block, bool locked, bool inSession, const std::vector<Place>& places,
                           const std::string& timeZone = ControlTime::currentTimeZone());
    // What an addition added, found already there and rejected; each key
    // only when its list isn't empty; long lists cut to their first entries.
    static JSONObject changes(const ControlMerge& merge);
    // The running session.
    static JSONValue session(const Session& session, Date now,
                             const std::string& timeZone = ControlTime::currentTimeZone());
    // One finished session.
    static JSONValue record(const SessionRecord& record,
                            const std::string& timeZone = ControlTime::currentTimeZone());
    // Totals of the sessions that ended and the things blocked within the
    // interval (its start counted, its end not).
    static JSONValue stats(const std::vector<SessionRecord>& records,
                           const std::vector<BlockedEvent>& blocked, const DateInterval& interval,
                           const std::string& timeZone = ControlTime::currentTimeZone());
    // The one-line JSON text of a reply: keys sorted, no line break, valid
    // UTF-8; "null" for a value that can't be written.
    static std::string text(const JSONValue& value);

    // The object without these keys (a summary without its counts, say).
    static JSONObject removing(const JSONObject& object, std::initializer_list<std::string_view> keys);
};

} // namespace halvenmoor
