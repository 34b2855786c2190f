#pragma once

#include <string>

#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// One compiled site entry that is not a plain host (a path, an ending, a
// search, a piece of an address, everything), stored by its canonical text.
struct PatternRule {
    std::string pattern;
    bool isException = false;

    bool operator==(const PatternRule&) const = default;
};

// Both keys are required when reading.
Json toJson(const PatternRule& rule, const JsonCodec& codec);
void fromJson(const Json& json, PatternRule& rule, const JsonCodec& codec);

} // namespace halvenmoor
