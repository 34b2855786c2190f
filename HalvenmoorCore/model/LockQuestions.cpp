#include "HalvenmoorCore/model/LockQuestions.h"

#include <algorithm>

#include "HalvenmoorCore/model/BootAnchor.h"

namespace halvenmoor {

Date LockQuestions::lockTime() const {
    // Within the boot the daemon has anchored, locks count on the boot clock
    // as sessions do: a change of the wall clock ends no timer and shortens
    // no wait. Before the daemon's first answer, or without a boot to tell,
    // the later of the last poll and the clock.
    const Clock& clock = *sources_.clock;
    const auto& anchor = sources_.state().bootAnchor;
    if (anchor && anchor->timeOf(clock)) {
        return anchoredTime(clock, anchor);
    }
    return std::max(sources_.monitorNow(), clock.now());
}

LockRules LockQuestions::rules(const Calendar& calendar, const std::optional<std::string>& bootID) const {
    return LockRules({
        .blocks = sources_.blocks(),
        .settingsLock = sources_.settingsLock(),
        .openUntil = sources_.settingsOpenUntil(),
        .presence = sources_.presence(),
        .lockTime = lockTime(),
        .calendar = calendar,
        .bootID = bootID,
        .browserConnected = sources_.browsers().anyConnected,
    });
}

bool LockQuestions::isBlockLocked(const Block& block) const {
    return ask([&](const LockRules& rules) { return rules.isBlockLocked(block); });
}

bool LockQuestions::isAnyBlockLocked() const {
    return ask([](const LockRules& rules) { return rules.isAnyBlockLocked(); });
}

bool LockQuestions::isSettingsLockEngaged() const {
    return ask([](const LockRules& rules) { return rules.isSettingsLockEngaged(); });
}

bool LockQuestions::isSettingsCoverEngaged() const {
    return sources_.settingsLock().coversBlocks && isSettingsLockEngaged();
}

bool LockQuestions::isAnySiteBlockLocked() const {
    return ask([](const LockRules& rules) { return rules.isAnySiteBlockLocked(); });
}

bool LockQuestions::settingsCoverHolds() const {
    return ask([](const LockRules& rules) { return rules.settingsCoverHolds(); });
}

bool LockQuestions::refusesSiteLock(const std::optional<Block>& from, const Block& to) const {
    return ask([&](const LockRules& rules) { return rules.refusesSiteLock(from, to); });
}

bool LockQuestions::settingsLockRefusesSites(const BlockLock& lock, bool coversBlocks) const {
    return ask([&](const LockRules& rules) { return rules.settingsLockRefusesSites(lock, coversBlocks); });
}

bool LockQuestions::isPlaceLocked(const Uuid& place) const {
    return ask([&](const LockRules& rules) { return rules.isPlaceLocked(place); });
}

bool LockQuestions::isPlaceHeld(const Uuid& place) const {
    return ask([&](const LockRules& rules) { return rules.isPlaceHeld(place); });
}

std::set<Uuid> LockQuestions::namedPlaces() const {
    std::set<Uuid> named;
    const auto add = [&named](const BlockLock& lock) {
        if (const auto* location = lock.get<BlockLock::Location>()) {
            named.insert(location->places.begin(), location->places.end());
        }
    };
    for (const Block& block : sources_.blocks()) {
        add(block.lock);
    }
    add(sources_.settingsLock().lock);
    return named;
}

LockRules::ForgetPlace LockQuestions::forgetPlace(const Uuid& place, Date now) const {
    return ask([&](const LockRules& rules) { return rules.forgetPlace(place, now); });
}

bool LockQuestions::isBlockOrSettingsLocked() const {
    return ask(
        [](const LockRules& rules) { return rules.isAnyBlockLocked() || rules.isSettingsLockEngaged(); });
}

bool LockQuestions::isSomethingLocked() const {
    return ask(
        [&](const LockRules& rules) { return rules.isSomethingLocked(sources_.state().activeSession); });
}

std::optional<Uuid> LockQuestions::sessionBlockID() const {
    const auto& session = sources_.state().activeSession;
    return session ? std::optional<Uuid>(session->blockID) : std::nullopt;
}

bool LockQuestions::isBlockEnforced(const Block& block) const {
    return block.isEnforced(sources_.presence());
}

bool LockQuestions::websitesExposed() const {
    // A finding made before the first check of the browsers is never a warning.
    const Browsers browsers = sources_.browsers();
    return browsers.checked && browsers.hasSiteRules && !browsers.anyConnected && !browsers.closesUnconnected;
}

} // namespace halvenmoor
