/*
 * Converts what enforcers are sent to and from JSON, with "no session" written as a missing key.
 */
#include "daemon/EnforcementPayload.h"

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

Json toJson(const EnforcementPayload& payload, const JsonCodec& codec) {
    return JsonObjectWriter(codec)
        .putIfPresent("session", payload.session)
        .put("protectedPaths", payload.protectedPaths)
        .done();
}

void fromJson(const Json& json, EnforcementPayload& payload, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "EnforcementPayload");
    // Assigned even when the key is missing, so a session already in the payload is cleared.
    payload.session = reader.optional<Session>("session");
    payload.protectedPaths = reader.required<std::vector<std::string>>("protectedPaths");
}

} // namespace halvenmoor
