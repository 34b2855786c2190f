#pragma once

// Lock questions answered by the test: each answer it sets is asked, every
// other one answers as nothing is locked (a block on is enforced; the lock
// time is `time`, or the system's clock without one).

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "HalvenmoorCore/model/LockQuestions.h"

namespace halvenmoor::testing {

class FakeLockQuestions : public LockQuestions {
  public:
    FakeLockQuestions() : LockQuestions(Sources{}) {}

    std::function<Date()> lockTimeIs;
    std::function<std::optional<std::string>()> bootIDIs;
    std::function<bool(const Block&)> blockLocked;
    std::function<bool()> anyBlockLocked;
    std::function<bool()> settingsLockEngaged;
    std::function<bool()> settingsCoverEngaged;
    std::function<bool()> anySiteBlockLocked;
    std::function<bool()> coverHolds;
    std::function<bool(const std::optional<Block>&, const Block&)> siteLockRefused;
    std::function<bool(const BlockLock&, bool)> settingsSitesRefused;
    std::function<bool(const Uuid&)> placeLocked;
    std::function<bool(const Uuid&)> placeHeld;
    std::function<std::set<Uuid>()> named;
    std::function<LockRules::ForgetPlace(const Uuid&, Date)> forgetting;
    std::function<bool()> blockOrSettingsLocked;
    std::function<bool()> somethingLocked;
    std::function<std::optional<Uuid>()> sessionBlock;
    std::function<bool(const Block&)> blockEnforced;
    std::function<bool()> exposed;
    std::optional<Date> time;

    Date lockTime() const override {
        if (lockTimeIs) {
            return lockTimeIs();
        }
        return time ? *time : Date::now();
    }
    std::optional<std::string> bootID() const override { return ask(bootIDIs, std::optional<std::string>{}); }
    bool isBlockLocked(const Block& block) const override { return ask(blockLocked, false, block); }
    bool isAnyBlockLocked() const override { return ask(anyBlockLocked, false); }
    bool isSettingsLockEngaged() const override { return ask(settingsLockEngaged, false); }
    bool isSettingsCoverEngaged() const override { return ask(settingsCoverEngaged, false); }
    bool isAnySiteBlockLocked() const override { return ask(anySiteBlockLocked, false); }
    bool settingsCoverHolds() const override { return ask(coverHolds, false); }
    bool refusesSiteLock(const std::optional<Block>& from, const Block& to) const override {
        return ask(siteLockRefused, false, from, to);
    }
    bool settingsLockRefusesSites(const BlockLock& lock, bool coversBlocks) const override {
        return ask(settingsSitesRefused, false, lock, coversBlocks);
    }
    bool isPlaceLocked(const Uuid& place) const override { return ask(placeLocked, false, place); }
    bool isPlaceHeld(const Uuid& place) const override { return ask(placeHeld, false, place); }
    std::set<Uuid> namedPlaces() const override { return ask(named, std::set<Uuid>{}); }
    LockRules::ForgetPlace forgetPlace(const Uuid& place, Date now) const override {
        return ask(forgetting, LockRules::ForgetPlace{}, place, now);
    }
    bool isBlockOrSettingsLocked() const override { return ask(blockOrSettingsLocked, false); }
    bool isSomethingLocked() const override { return ask(somethingLocked, false); }
    std::optional<Uuid> sessionBlockID() const override { return ask(sessionBlock, std::optional<Uuid>{}); }
    bool isBlockEnforced(const Block& block) const override {
        return ask(blockEnforced, block.isEnabled, block);
    }
    bool websitesExposed() const override { return ask(exposed, false); }

  private:
    template <class Answer, class Result, class... Args>
    static Result ask(const Answer& answer, Result unset, Args&&... args) {
        return answer ? answer(std::forward<Args>(args)...) : unset;
    }
};

} // namespace halvenmoor::testing
