/*
 * Tests a rule snapshot for having nothing to enforce and carries it to and from JSON, where both
 * directions must use the same six key names.
 */
#include "HalvenmoorCore/model/RuleSnapshot.h"

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

// The three flags count as rules of their own: a snapshot with empty lists but safeSearch set
// isn't empty.
bool RuleSnapshot::isEmpty() const {
    return hostRules.empty() && bundleIDs.empty() && patterns.empty() && !freezesMac && !safeSearch && !adult;
}

Json toJson(const RuleSnapshot& snapshot, const JsonCodec& codec) {
    return JsonObjectWriter(codec)
        .put("hostRules", snapshot.hostRules)
        .put("bundleIDs", snapshot.bundleIDs)
        .put("freezesMac", snapshot.freezesMac)
        .put("safeSearch", snapshot.safeSearch)
        .put("adult", snapshot.adult)
        .put("patterns", snapshot.patterns)
        .done();
}

// A completed read assigns every field, even one whose key is missing, so nothing of the target's
// earlier contents survives.
void fromJson(const Json& json, RuleSnapshot& snapshot, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "RuleSnapshot");
    snapshot.hostRules = reader.value<std::vector<HostRule>>("hostRules", {});
    snapshot.bundleIDs = reader.value<std::set<std::string>>("bundleIDs", {});
    snapshot.freezesMac = reader.value<bool>("freezesMac", false);
    snapshot.safeSearch = reader.value<bool>("safeSearch", false);
    snapshot.adult = reader.value<bool>("adult", false);
    snapshot.patterns = reader.value<std::vector<PatternRule>>("patterns", {});
}

} // namespace halvenmoor
