#pragma once

#include <set>
#include <string>
#include <vector>

#include "HalvenmoorCore/model/HostRule.h"
#include "HalvenmoorCore/model/PatternRule.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// A block's rules frozen when a session starts; they stay in force until the
// session ends, whatever later happens to the block.
struct RuleSnapshot {
    std::vector<HostRule> hostRules; // no (host, flag) pair twice, in compile order
    std::set<std::string> bundleIDs; // apps closed while the session runs
    bool freezesMac = false;
    bool safeSearch = false;
    bool adult = false;
    std::vector<PatternRule> patterns; // in the order of the block's website list

    bool isEmpty() const;

    bool operator==(const RuleSnapshot&) const = default;
};

// Reading is tolerant: a missing or null key gives an empty list or false,
// a present key of the wrong type fails; duplicate bundle identifiers collapse.
Json toJson(const RuleSnapshot& snapshot, const JsonCodec& codec);
void fromJson(const Json& json, RuleSnapshot& snapshot, const JsonCodec& codec);

} // namespace halvenmoor
