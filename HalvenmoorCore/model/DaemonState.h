#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/BlockedEvent.h"
#include "HalvenmoorCore/model/BootAnchor.h"
#include "HalvenmoorCore/model/Schedule.h"
#include "HalvenmoorCore/model/Session.h"
#include "HalvenmoorCore/model/SessionRecord.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/JsonTypes.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

// Everything the session daemon keeps, saved as state.json after every change.
struct DaemonState {
    static constexpr std::int64_t currentSchemaVersion = 1;
    static constexpr std::size_t maxBlockedEvents = 50;
    static constexpr std::size_t maxRecords = 200;

    std::int64_t schemaVersion = currentSchemaVersion;
    std::optional<Session> activeSession;
    std::vector<Schedule> schedules;
    bool guardAvailable = false;
    bool filterAvailable = false;
    std::vector<BlockedEvent> recentBlocked;  // oldest first
    std::vector<SessionRecord> recentRecords; // oldest first
    bool accessibilityGranted = false;
    std::vector<Block> scheduledBlocks;
    // For each schedule, the start of the last occurrence it started a session for.
    std::map<Uuid, Date> firedOccurrences;
    // The time line the sessions of this boot are counted on; none until the
    // daemon first recovers in a boot it can tell. Written only when present,
    // so a state without one reads and writes as it always did.
    std::optional<BootAnchor> bootAnchor;

    // Version 1, no session, every list empty, every flag false.
    static const DaemonState& empty();

    // Append, then keep only the newest maxBlockedEvents / maxRecords. Reading
    // doesn't trim; the first append after it does.
    void appendBlocked(BlockedEvent event);
    void appendRecord(SessionRecord record);

    bool operator==(const DaemonState&) const = default;
};

// Tolerant: every key may be missing or null and takes its default; a present
// key of the wrong type, or a nested record that fails, fails the whole state.
// "firedOccurrences" is a flat [id, date, id, date, ...] array.
Json toJson(const DaemonState& state, const JsonCodec& codec);
void fromJson(const Json& json, DaemonState& state, const JsonCodec& codec);

// The flat array form of the fired occurrences, on its own so that a store
// salvaging a damaged file key by key reads it exactly as the whole state does.
Json encodeFiredOccurrences(const std::map<Uuid, Date>& fired, const JsonCodec& codec);
std::map<Uuid, Date> decodeFiredOccurrences(const Json& json, const JsonCodec& codec);

} // namespace halvenmoor
