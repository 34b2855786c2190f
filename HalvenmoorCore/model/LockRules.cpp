#include "HalvenmoorCore/model/LockRules.h"

#include <algorithm>

namespace halvenmoor {

namespace {

// A copy of a location lock without one place: the same mode with the places
// left, or no lock when none is left.
BlockLock withoutPlace(const BlockLock::Location& location, const Uuid& place) {
    auto places = location.places;
    places.erase(place);
    if (places.empty()) {
        return BlockLock::none();
    }
    return BlockLock::location(location.mode, std::move(places));
}

} // namespace

bool LockRules::isSettingsLockEngaged() const {
    return in_.settingsLock.isEngaged(in_.lockTime, in_.calendar, in_.bootID, in_.presence, in_.openUntil);
}

bool LockRules::ownLockEngaged(const Block& block) const {
    return block.lock.isEngaged(in_.lockTime, in_.calendar, in_.bootID, in_.presence);
}

bool LockRules::isBlockLocked(const Block& block) const {
    if (!block.isEnabled) {
        return false;
    }
    if (in_.settingsLock.coversBlocks && isSettingsLockEngaged()) {
        return true;
    }
    return ownLockEngaged(block);
}

bool LockRules::isAnyBlockLocked() const {
    return std::any_of(in_.blocks.begin(), in_.blocks.end(),
                       [this](const Block& block) { return isBlockLocked(block); });
}

bool LockRules::isSomethingLocked(const std::optional<Session>& activeSession) const {
    if (activeSession && (activeSession->tier == Tier::firm || activeSession->tier == Tier::locked)) {
        return true;
    }
    return isAnyBlockLocked();
}

bool LockRules::isAnySiteBlockLocked() const {
    for (const Block& block : in_.blocks) {
        if (!block.blocksSites() || !block.isEnforced(in_.presence)) {
            continue;
        }
        if (in_.settingsLock.coversBlocks && isSettingsLockEngaged()) {
            return true;
        }
        if (ownLockEngaged(block)) {
            return true;
        }
    }
    return false;
}

bool LockRules::settingsCoverHolds() const {
    const SettingsLock& settings = in_.settingsLock;
    if (!settings.coversBlocks || settings.lock == BlockLock::none()) {
        return false;
    }
    if (const auto* timer = settings.lock.get<BlockLock::Timer>()) {
        return in_.lockTime < timer->until;
    }
    if (const auto* restart = settings.lock.get<BlockLock::Restart>()) {
        return !in_.bootID || *in_.bootID == restart->bootID;
    }
    return true;
}

bool LockRules::refusesSiteLock(const std::optional<Block>& from, const Block& to) const {
    return Block::siteLockRefused(from, to, settingsCoverHolds(), in_.browserConnected, in_.lockTime,
                                  in_.bootID);
}

bool LockRules::settingsLockRefusesSites(const BlockLock& lock, bool coversBlocks) const {
    if (in_.browserConnected || !coversBlocks || lock == BlockLock::none()) {
        return false;
    }
    if (lock.hasRunOut(in_.lockTime, in_.bootID)) {
        return false;
    }
    if (settingsCoverHolds()) {
        return false;
    }
    return std::any_of(in_.blocks.begin(), in_.blocks.end(), [this](const Block& block) {
        return block.isEnabled && block.blocksSites() &&
               !block.holdsSitesLocked(false, in_.lockTime, in_.bootID);
    });
}

bool LockRules::usesPlace(const BlockLock& lock, const Uuid& place) {
    const auto* location = lock.get<BlockLock::Location>();
    return location != nullptr && location->places.contains(place);
}

bool LockRules::isPlaceLocked(const Uuid& place) const {
    return std::any_of(in_.blocks.begin(), in_.blocks.end(), [&](const Block& block) {
        return usesPlace(block.lock, place) && isBlockLocked(block);
    });
}

bool LockRules::isPlaceHeld(const Uuid& place) const {
    return (usesPlace(in_.settingsLock.lock, place) && isSettingsLockEngaged()) || isPlaceLocked(place);
}

LockRules::ForgetPlace LockRules::forgetPlace(const Uuid& place, Date now) const {
    ForgetPlace plan;
    const bool settingsUse = usesPlace(in_.settingsLock.lock, place);
    if (isPlaceHeld(place)) {
        plan.refused = true;
        return plan;
    }
    for (const Block& block : in_.blocks) {
        if (const auto* location = block.lock.get<BlockLock::Location>();
            location && location->places.contains(place)) {
            Block changed = block;
            changed.lock = withoutPlace(*location, place);
            if (changed.lock == BlockLock::none()) {
                changed.isEnabled = false;
            }
            plan.changedBlocks.push_back(std::move(changed));
        }
    }
    if (settingsUse) {
        plan.keepSettingsOpen = in_.openUntil.value_or(Date{-1e300}) > now;
        plan.settingsLock = withoutPlace(*in_.settingsLock.lock.get<BlockLock::Location>(), place);
    }
    return plan;
}

} // namespace halvenmoor
