#include "HalvenmoorCore/web/RuleCompiler.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/model/TierPolicy.h"
#include "HalvenmoorCore/support/FlatSet.h"
#include "HalvenmoorCore/web/Presets.h"
#include "HalvenmoorCore/web/SitePattern.h"

namespace halvenmoor {

namespace {

// The (host, isException) pairs already in the snapshot, as views of the
// snapshot's own hosts: a block can hold tens of thousands of them, and each
// copied into a set of its own is an allocation more. The snapshot's list is
// given its full length before the first host goes in, so no view moves.
class TakenHosts {
  public:
    TakenHosts(std::vector<HostRule>& rules, std::size_t most) : rules_(rules), blocks_(most) {
        rules_.reserve(most);
    }

    // Appends the rule unless the pair is there already.
    void add(std::string_view host, bool isException) {
        auto& taken = isException ? exceptions_ : blocks_;
        if (taken.contains(host)) {
            return;
        }
        rules_.push_back(HostRule{std::string(host), isException});
        taken.insert(rules_.back().host);
    }

  private:
    std::vector<HostRule>& rules_;
    FlatSet<std::string_view> blocks_;
    FlatSet<std::string_view> exceptions_;
};

} // namespace

RuleSnapshot RuleCompiler::compile(const Block& block, Tier tier) {
    return compile(block, tier, Presets::builtIn());
}

RuleSnapshot RuleCompiler::compile(const Block& block, Tier tier, const Presets::Lists& presetLists) {
    RuleSnapshot snapshot;
    std::vector<PresetID> presets(block.presets.begin(), block.presets.end());
    std::sort(presets.begin(), presets.end(),
              [](PresetID a, PresetID b) { return rawValue(a) < rawValue(b); });
    std::vector<const std::vector<std::string>*> lists;
    std::size_t most = block.websites.size();
    for (PresetID preset : presets) {
        // The adult category has no list: it is the filter's switch below.
        auto list = presetLists.find(preset);
        if (preset != PresetID::adult && list != presetLists.end()) {
            lists.push_back(&list->second);
            most += list->second.size();
        }
    }
    TakenHosts taken(snapshot.hostRules, most);

    for (const auto& website : block.websites) {
        auto pattern = SitePattern::read(website.pattern);
        if (!pattern) {
            continue;
        }
        if (pattern->kind() == SitePattern::Kind::host) {
            taken.add(pattern->text(), website.isException);
        } else {
            snapshot.patterns.push_back(PatternRule{pattern->canonical(), website.isException});
        }
    }
    for (const auto* list : lists) {
        for (const auto& host : *list) {
            taken.add(host, false);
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
