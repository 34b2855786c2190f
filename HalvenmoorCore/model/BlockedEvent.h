#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// One attempt to reach something that a session blocks.
struct BlockedEvent {
    enum class Kind { host, app };

    Kind kind = Kind::host;
    std::string identifier; // the site for host, the closed app's bundle identifier for app
    Date at;
    std::optional<std::string> sourceApp; // for host: the browser that showed the site

    bool operator==(const BlockedEvent&) const = default;
};

std::string_view rawValue(BlockedEvent::Kind kind);

Json toJson(BlockedEvent::Kind kind, const JsonCodec& codec);
void fromJson(const Json& json, BlockedEvent::Kind& kind, const JsonCodec& codec);

// "kind", "identifier" and "at" are required; "sourceApp" is optional.
Json toJson(const BlockedEvent& event, const JsonCodec& codec);
void fromJson(const Json& json, BlockedEvent& event, const JsonCodec& codec);

} // namespace halvenmoor
