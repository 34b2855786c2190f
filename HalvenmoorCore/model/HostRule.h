#pragma once

#include <string>

#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// One compiled site entry that names a host: the host and every host below it
// are blocked, or stay open when isException is set. The host is kept as the
// compiler delivered it (normalised, lower-case ASCII); reading and matching
// hosts belong to the web rules.
struct HostRule {
    std::string host;
    bool isException = false;

    bool operator==(const HostRule&) const = default;
};

// Both keys are required when reading.
Json toJson(const HostRule& rule, const JsonCodec& codec);
void fromJson(const Json& json, HostRule& rule, const JsonCodec& codec);

} // namespace halvenmoor
