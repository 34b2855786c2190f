#include "HalvenmoorCore/stores/OpenDecisions.h"

#include <algorithm>

namespace halvenmoor {

bool OpenDecisions::placeApplies(const Block& block) const {
    const auto* location = block.lock.get<BlockLock::Location>();
    return location == nullptr || presence_.applies(location->mode, location->places);
}

std::optional<OpenState> OpenDecisions::state(const Block& block, Date now) const {
    if (!block.openLimit) {
        return std::nullopt;
    }
    const OpenLimit limit = block.openLimit->clamped();
    if (!block.isEnabled || !placeApplies(block)) {
        return std::nullopt;
    }
    if (const auto end = passes_.passEnd(block, now)) {
        return OpenState{OpenState::Open{*end, static_cast<double>(limit.minutes) * 60.0}};
    }
    if (sessionActive_) {
        return OpenState{OpenState::Paused{}};
    }
    const std::int64_t left = passes_.remaining(block, now).value_or(0);
    if (left >= 1) {
        return OpenState{OpenState::Available{left, limit.opens, limit.minutes}};
    }
    return OpenState{OpenState::Spent{}};
}

std::optional<OpenOffer> OpenDecisions::offer(const std::optional<std::string>& blockName,
                                              const std::optional<std::string>& bundleID, Date now) const {
    for (const Block& block : blocks_) {
        if (blockName && block.name != *blockName) {
            continue;
        }
        const auto app = bundleID
                             ? std::find_if(block.apps.begin(), block.apps.end(),
                                            [&](const AppRule& rule) { return rule.bundleID == *bundleID; })
                             : block.apps.end();
        if (bundleID && app == block.apps.end()) {
            continue;
        }
        if (const auto ended = passes_.ended().find(block.id);
            ended != passes_.ended().end() && now - ended->second < offerQuiet) {
            continue;
        }
        const auto openState = state(block, now);
        const auto* available = openState ? openState->get<OpenState::Available>() : nullptr;
        if (available == nullptr) {
            continue;
        }
        return OpenOffer{
            .blockID = block.id,
            .what = bundleID ? app->displayName : block.name,
            .minutes = available->minutes,
            .left = available->left,
            .total = available->of,
        };
    }
    return std::nullopt;
}

std::optional<OpenPass> OpenDecisions::firstPass(Date now) const {
    std::optional<OpenPass> first;
    for (const Block& block : blocks_) {
        if (!block.isEnabled || !placeApplies(block) || !passes_.isOpen(block.id, now)) {
            continue;
        }
        const Date until = *passes_.usage().at(block.id).passUntil;
        const double length = block.openLimit ? block.openLimit->duration() : until - now;
        if (!first || until < first->until) {
            first = OpenPass{block.id, block.name, until, length};
        }
    }
    return first;
}

} // namespace halvenmoor
