#pragma once

#include <optional>
#include <string>

#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// One app entry of a block.
struct AppRule {
    std::string bundleID;
    std::string displayName;
    std::optional<std::string> path;

    bool operator==(const AppRule&) const = default;
};

Json toJson(const AppRule& rule, const JsonCodec& codec);
void fromJson(const Json& json, AppRule& rule, const JsonCodec& codec);

} // namespace halvenmoor
