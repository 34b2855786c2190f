/*
 * Works out the time a session has left and whom it applies to, and reads and writes sessions as
 * JSON with their rules, pending end and challenge nested inside.
 */
#include "HalvenmoorCore/model/Session.h"

#include <algorithm>

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

Json toJson(const PendingEnd& pending, const JsonCodec& codec) {
    return JsonObjectWriter(codec)
        .put("requestedAt", pending.requestedAt)
        .put("endsAt", pending.endsAt)
        .done();
}

void fromJson(const Json& json, PendingEnd& pending, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "PendingEnd");
    pending.requestedAt = reader.required<Date>("requestedAt");
    pending.endsAt = reader.required<Date>("endsAt");
}

// Counts to the planned end; a pending early end doesn't shorten it. With endsAt 100 seconds ahead
// this gives 100, and once the end has passed the negative difference becomes 0.
double Session::remaining(Date at) const {
    return std::max(0.0, endsAt - at);
}

// The owner test comes first, so an ownerless session covers an unknown id too. With owner 501,
// ids 501 and 0 give true, 502 and an unknown id false.
bool Session::applies(std::optional<std::uint32_t> uid) const {
    if (!ownerUID) {
        return true;
    }
    if (!uid) {
        return false;
    }
    return *uid == 0 || *uid == *ownerUID;
}

Json toJson(const Session& session, const JsonCodec& codec) {
    return JsonObjectWriter(codec)
        .put("id", session.id)
        .put("blockID", session.blockID)
        .put("blockName", session.blockName)
        .put("tier", session.tier)
        .put("startedAt", session.startedAt)
        .put("endsAt", session.endsAt)
        .put("rules", session.rules)
        .putIfPresent("pendingEnd", session.pendingEnd)
        .put("challenge", session.challenge)
        .putIfPresent("ownerUID", session.ownerUID)
        .done();
}

void fromJson(const Json& json, Session& session, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "Session");
    session.id = reader.required<Uuid>("id");
    session.blockID = reader.required<Uuid>("blockID");
    session.blockName = reader.required<std::string>("blockName");
    session.tier = reader.required<Tier>("tier");
    session.startedAt = reader.required<Date>("startedAt");
    session.endsAt = reader.required<Date>("endsAt");
    // The default lets JSON without this key still load: the session then gets an empty snapshot
    // instead of a failed read.
    session.rules = reader.value<RuleSnapshot>("rules", RuleSnapshot{});
    session.pendingEnd = reader.optional<PendingEnd>("pendingEnd");
    session.challenge = reader.value<ChallengeSpec>("challenge", ChallengeSpec::standard());
    session.ownerUID = reader.optional<std::uint32_t>("ownerUID");
}

} // namespace halvenmoor
