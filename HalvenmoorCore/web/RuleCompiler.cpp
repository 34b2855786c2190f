#include "HalvenmoorCore/web/RuleCompiler.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "HalvenmoorCore/model/TierPolicy.h"
#include "HalvenmoorCore/web/Presets.h"
#include "HalvenmoorCore/web/SitePattern.h"

namespace halvenmoor {

namespace {

// The (host, isException) pairs already in the snapshot.
class TakenHosts {
  public:
    bool take(const std::string& host, bool isException) {
        return (isException ? exceptions_ : blocks_).insert(host).second;
    }

  private:
    std::unordered_set<std::string> blocks_;
    std::unordered_set<std::string> exceptions_;
};

} // namespace

RuleSnapshot RuleCompiler::compile(const Block& block, Tier tier) {
    return compile(block, tier, Presets::builtIn());
}

RuleSnapshot RuleCompiler::compile(const Block& block, Tier tier, const Presets::Lists& presetLists) {
    RuleSnapshot snapshot;
    TakenHosts taken;

    for (const auto& website : block.websites) {
        auto pattern = SitePattern::read(website.pattern);
        if (!pattern) {
            continue;
        }
        if (pattern->kind() == SitePattern::Kind::host) {
            if (taken.take(pattern->text(), website.isException)) {
                snapshot.hostRules.push_back(HostRule{pattern->text(), website.isException});
            }
        } else {
            snapshot.patterns.push_back(PatternRule{pattern->canonical(), website.isException});
        }
    }

    std::vector<PresetID> presets(block.presets.begin(), block.presets.end());
    std::sort(presets.begin(), presets.end(),
              [](PresetID a, PresetID b) { return rawValue(a) < rawValue(b); });
    for (PresetID preset : presets) {
        // The adult category has no list: it is the filter's switch below.
        auto list = presetLists.find(preset);
        if (preset == PresetID::adult || list == presetLists.end()) {
            continue;
        }
        for (const auto& host : list->second) {
            if (taken.take(host, false)) {
                snapshot.hostRules.push_back(HostRule{host, false});
            }
        }
    }

    for (const auto& app : block.apps) {
        snapshot.bundleIDs.insert(app.bundleID);
    }
    if (tier == Tier::locked) {
        const auto& tools = TierPolicy::lockedSystemToolBundleIDs();
        snapshot.bundleIDs.insert(tools.begin(), tools.end());
    }

    snapshot.freezesMac = block.freezesMac;
    snapshot.safeSearch = block.safeSearch;
    snapshot.adult = block.presets.contains(PresetID::adult);
    return snapshot;
}

} // namespace halvenmoor
