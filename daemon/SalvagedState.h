#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/model/Session.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

struct JsonReadLimits;

// What can still be read from a state file that doesn't decode as a whole:
// every key is read on its own, so one bad value costs only that value (or,
// in a list, only that element), and a running session survives as long as
// its identifiers and times can be read.
struct SalvagedState {
    DaemonState state;

    // Nothing only when the bytes aren't JSON or their top level isn't an
    // object.
    static std::optional<SalvagedState> decode(std::string_view bytes);
    static std::optional<SalvagedState> read(const Json& json);

    // What a reader of the state file takes. The state holds the running
    // session's rules, one for each site of its block, and the blocks its
    // schedules start: what the blocks file may hold, as many rules as it
    // may hold sites (with the same margin), and what any saved file may
    // hold besides.
    static std::size_t maxBytes();
    static std::size_t maxValues();
    // Every object of the state is a record of a few named fields, its long
    // lists are arrays, and its records nest a few levels deep. An object
    // of thousands of members, or nesting dozens of levels deep, was
    // written by someone else, and is refused before it costs seconds and
    // hundreds of MB.
    static constexpr std::size_t maxMembers = 4096;
    static constexpr int maxDepth = 32;
    static JsonReadLimits readLimits();
};

// A session read field by field: "id", "blockID", "startedAt" and "endsAt"
// must be readable, everything else falls back to its default.
struct SalvagedSession {
    std::optional<Session> session;

    // Nothing when the value isn't an object.
    static std::optional<SalvagedSession> decode(const Json& json);
};

} // namespace halvenmoor
