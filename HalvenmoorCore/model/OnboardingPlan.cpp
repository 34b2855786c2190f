#include "HalvenmoorCore/model/OnboardingPlan.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace halvenmoor {

namespace {

std::set<std::pair<std::string, bool>> ruleSet(const std::vector<WebsiteRule>& rules) {
    std::set<std::pair<std::string, bool>> result;
    for (const auto& rule : rules) {
        result.emplace(rule.pattern, rule.isException);
    }
    return result;
}

struct Starter {
    std::string_view icon;
    std::vector<PresetID> presets;
};

// The pre-made blocks that carry their sites as websites, by artwork.
const std::array<Starter, 3>& starters() {
    static const std::array<Starter, 3> list{{
        {"block-deepwork", {PresetID::social, PresetID::video, PresetID::news}},
        {"block-nosocial", {PresetID::social}},
        {"block-study", {PresetID::social, PresetID::video, PresetID::games}},
    }};
    return list;
}

} // namespace

bool OnboardingPlan::matches(const Block& block, const Block& planned) {
    return block.safeSearch == planned.safeSearch && block.presets == planned.presets &&
           ruleSet(block.websites) == ruleSet(planned.websites);
}

std::set<OnboardingPull> OnboardingPlan::childPulls(std::int64_t age) {
    if (age < 13) {
        return {OnboardingPull::adult, OnboardingPull::gambling, OnboardingPull::dating,
                OnboardingPull::social, OnboardingPull::shorts};
    }
    return {OnboardingPull::adult, OnboardingPull::gambling, OnboardingPull::dating};
}

std::vector<Block> OnboardingPlan::lockable(const std::vector<Block>& planned,
                                            const std::vector<Block>& blocks) {
    std::vector<Block> result;
    for (const auto& block : blocks) {
        if (!block.isEnabled || !block.lock.is<BlockLock::None>()) {
            continue;
        }
        const bool isPlanned = std::any_of(planned.begin(), planned.end(),
                                           [&](const Block& plan) { return matches(block, plan); });
        if (isPlanned) {
            result.push_back(block);
        }
    }
    return result;
}

std::vector<Block> OnboardingPlan::missing(const std::vector<Block>& planned,
                                           const std::vector<Block>& blocks) {
    std::vector<Block> result;
    for (const auto& plan : planned) {
        const bool present = std::any_of(blocks.begin(), blocks.end(),
                                         [&](const Block& block) { return matches(block, plan); });
        if (!present) {
            result.push_back(plan);
        }
    }
    return result;
}

bool OnboardingPlan::isUntouchedStarter(const Block& block, const std::set<std::string>& names,
                                        const PresetDomains& presetDomains) {
    if (block.isEnabled || !block.lock.is<BlockLock::None>()) {
        return false;
    }
    if (!block.apps.empty() || !block.presets.empty() || block.freezesMac) {
        return false;
    }
    if (block.challenge != ChallengeSpec::standard() || !names.contains(block.name)) {
        return false;
    }
    if (block.safeSearch) {
        return block.websites.empty() && block.icon == "block-safesearch";
    }
    if (std::any_of(block.websites.begin(), block.websites.end(),
                    [](const WebsiteRule& rule) { return rule.isException; })) {
        return false;
    }
    const auto& list = starters();
    const auto starter = std::find_if(list.begin(), list.end(),
                                      [&](const Starter& entry) { return entry.icon == block.icon; });
    if (starter == list.end()) {
        return false;
    }
    std::set<std::string> domains;
    if (presetDomains) {
        for (const auto preset : starter->presets) {
            for (auto& domain : presetDomains(preset)) {
                domains.insert(std::move(domain));
            }
        }
    }
    std::set<std::string> patterns;
    for (const auto& rule : block.websites) {
        patterns.insert(rule.pattern);
    }
    return patterns == domains;
}

} // namespace halvenmoor
