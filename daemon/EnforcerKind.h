#pragma once

#include <optional>
#include <string_view>

#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// What an enforcer does; the daemon keeps at most one enforcer per kind.
enum class EnforcerKind { filter, guardExt, agent };

// "filter", "guard", "agent".
std::string_view rawValue(EnforcerKind kind);
std::optional<EnforcerKind> enforcerKindFromRaw(std::string_view raw);

// A bare JSON string.
Json toJson(EnforcerKind kind, const JsonCodec& codec);
void fromJson(const Json& json, EnforcerKind& kind, const JsonCodec& codec);

} // namespace halvenmoor
