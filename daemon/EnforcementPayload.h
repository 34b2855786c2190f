#pragma once

#include <optional>
#include <string>
#include <vector>

#include "HalvenmoorCore/model/Session.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// What the daemon sends every enforcer: the running session, or none.
struct EnforcementPayload {
    std::optional<Session> session;
    std::vector<std::string> protectedPaths;

    bool operator==(const EnforcementPayload&) const = default;
};

// "session" is written only when there is one and read as none when missing
// or null; "protectedPaths" is required.
Json toJson(const EnforcementPayload& payload, const JsonCodec& codec);
void fromJson(const Json& json, EnforcementPayload& payload, const JsonCodec& codec);

} // namespace halvenmoor
