#include "HalvenmoorCore/model/EnforcementPlan.h"

#include <algorithm>

namespace halvenmoor {

EnforcementPlan EnforcementPlan::make(const std::vector<Block>& blocks, const SettingsLock& settingsLock,
                                      const PlacePresence& presence, const std::map<Uuid, OpenUsage>& usage,
                                      Date now) {
    EnforcementPlan plan;
    std::vector<const Block*> enabled;
    for (const Block& block : blocks) {
        if (block.isEnabled) {
            enabled.push_back(&block);
        }
    }
    plan.locationNeeded =
        std::any_of(enabled.begin(), enabled.end(),
                    [](const Block* block) { return block->lock.is<BlockLock::Location>(); }) ||
        settingsLock.lock.is<BlockLock::Location>();
    for (const Block* block : enabled) {
        if (!block->isEnforced(presence)) {
            continue;
        }
        if (const auto found = usage.find(block->id); found != usage.end() && found->second.isOpen(now)) {
            continue;
        }
        plan.kept.push_back(std::cref(*block));
        for (const AppRule& app : block->apps) {
            plan.standingApps.insert(app.bundleID);
        }
    }
    return plan;
}

std::optional<BlockedEvent> newestAppEvent(const DaemonState& state, Date offeredUpTo) {
    std::optional<BlockedEvent> newest;
    for (const BlockedEvent& event : state.recentBlocked) {
        if (event.kind == BlockedEvent::Kind::app && event.at > offeredUpTo) {
            newest = event;
        }
    }
    return newest;
}

} // namespace halvenmoor
