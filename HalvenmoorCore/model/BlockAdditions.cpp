#include "HalvenmoorCore/model/BlockAdditions.h"

#include <algorithm>

namespace halvenmoor {

Block BlockAdditions::merge(const Block& stored, const Block& edited) {
    Block merged = stored;
    // Looked up in a set: a block can hold tens of thousands of sites.
    const WebsiteRuleKeys held = websiteRuleKeys(stored.websites.begin(), stored.websites.end());
    for (const auto& rule : edited.websites) {
        if (!held.contains(WebsiteRuleKey(rule))) {
            merged.websites.push_back(rule);
        }
    }
    for (const auto& app : edited.apps) {
        const bool present = std::any_of(stored.apps.begin(), stored.apps.end(),
                                         [&](const auto& own) { return own.bundleID == app.bundleID; });
        if (!present) {
            merged.apps.push_back(app);
        }
    }
    merged.presets.insert(edited.presets.begin(), edited.presets.end());
    return merged;
}

bool BlockAdditions::differ(const Block& stored, const Block& edited) {
    return edited.websites != stored.websites || edited.apps != stored.apps ||
           edited.presets != stored.presets;
}

} // namespace halvenmoor
