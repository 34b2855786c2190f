/*
 * Reads and writes the history entry of a finished session as JSON, keeping the two directions
 * matched key by key.
 */
#include "HalvenmoorCore/model/SessionRecord.h"

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

Json toJson(const SessionRecord& record, const JsonCodec& codec) {
    return JsonObjectWriter(codec)
        .put("id", record.id)
        .put("blockName", record.blockName)
        .put("tier", record.tier)
        .put("startedAt", record.startedAt)
        .put("endedAt", record.endedAt)
        .put("endedEarly", record.endedEarly)
        .putIfPresent("reflection", record.reflection)
        .done();
}

void fromJson(const Json& json, SessionRecord& record, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "SessionRecord");
    record.id = reader.required<Uuid>("id");
    record.blockName = reader.required<std::string>("blockName");
    record.tier = reader.required<Tier>("tier");
    record.startedAt = reader.required<Date>("startedAt");
    record.endedAt = reader.required<Date>("endedAt");
    // Streaks::currentStreak skips records with this set, so a missing value fails the read
    // instead of counting as a kept session.
    record.endedEarly = reader.required<bool>("endedEarly");
    // Written only when present, so a missing key reads back as no reflection.
    record.reflection = reader.optional<std::string>("reflection");
}

} // namespace halvenmoor
