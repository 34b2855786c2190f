#pragma once

#include <optional>
#include <string>
#include <vector>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/BlockLock.h"
#include "HalvenmoorCore/model/PlacePresence.h"
#include "HalvenmoorCore/model/Session.h"
#include "HalvenmoorCore/model/SettingsLock.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

// The app's lock questions, answered for one moment from what they read:
// the blocks in store order, the settings lock and its open window, where
// the machine is, the lock time (the later of the session monitor's last
// poll and the clock), the boot identifier and whether a browser is
// connected. Every part of the app asks here instead of judging locks itself.
class LockRules {
  public:
    struct Inputs {
        const std::vector<Block>& blocks;
        const SettingsLock& settingsLock;
        std::optional<Date> openUntil;
        const PlacePresence& presence;
        Date lockTime;
        const Calendar& calendar;
        const std::optional<std::string>& bootID;
        bool browserConnected = false;
    };

    explicit LockRules(Inputs inputs) : in_(inputs) {}

    // The moment the answers are for.
    Date lockTime() const { return in_.lockTime; }
    const std::optional<std::string>& bootID() const { return in_.bootID; }

    bool isSettingsLockEngaged() const;
    bool isBlockLocked(const Block& block) const;
    bool isAnyBlockLocked() const;
    // A running firm or locked session, or a locked block: what keeps the
    // background switch on.
    bool isSomethingLocked(const std::optional<Session>& activeSession) const;
    // A website block that is on and applies here is held by its own lock
    // or by the settings lock covering it.
    bool isAnySiteBlockLocked() const;
    // The stored settings lock still holds the blocks' websites.
    bool settingsCoverHolds() const;
    // A save from `from` (none: a new block) to `to` would newly lock
    // websites in while no browser is connected to enforce them.
    bool refusesSiteLock(const std::optional<Block>& from, const Block& to) const;
    // A proposed settings lock covering blocks would lock websites in while
    // no browser is connected.
    bool settingsLockRefusesSites(const BlockLock& lock, bool coversBlocks) const;
    bool isPlaceLocked(const Uuid& place) const;
    // A lock in force holds the place: the settings lock naming it while
    // engaged, or a locked block naming it.
    bool isPlaceHeld(const Uuid& place) const;

    // What forgetting a saved place changes, worked out without changing
    // anything: nothing when a lock holds the place; otherwise the blocks
    // whose location lock loses it (switched off when no place remains) and
    // the settings lock's new lock.
    struct ForgetPlace {
        bool refused = false;
        std::vector<Block> changedBlocks;      // in store order
        std::optional<BlockLock> settingsLock; // the settings lock's new lock, when it used the place
        bool keepSettingsOpen = false;         // the settings were open: open them 600 s from now again
    };
    // `now` is the time the settings' open window was set on (the lock
    // time): whether the settings are open is judged by it.
    ForgetPlace forgetPlace(const Uuid& place, Date now) const;

    static bool usesPlace(const BlockLock& lock, const Uuid& place);

  private:
    bool ownLockEngaged(const Block& block) const;

    Inputs in_;
};

} // namespace halvenmoor
