#pragma once

#include <string>

#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// One website entry of a block: blocked, or an exception that stays open.
struct WebsiteRule {
    std::string pattern;
    bool isException = false;

    bool operator==(const WebsiteRule&) const = default;
};

Json toJson(const WebsiteRule& rule, const JsonCodec& codec);
void fromJson(const Json& json, WebsiteRule& rule, const JsonCodec& codec);

} // namespace halvenmoor
