#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/model/LockRules.h"
#include "HalvenmoorCore/model/PlacePresence.h"
#include "HalvenmoorCore/model/SettingsLock.h"
#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

// Where every part of the app asks whether something is locked. It reads
// what the lock rules need afresh on each question (the stores, the session
// monitor's last state, the browsers) and answers for that moment, on the
// lock time. Made once by the app's spine and handed out; main thread only.
// The questions are virtual so that a test can answer them as it likes.
class LockQuestions {
  public:
    // What the browser blocker knows of the browsers.
    struct Browsers {
        bool checked = false;      // the installed browsers have been looked at once
        bool hasSiteRules = false; // something blocks websites
        bool anyConnected = false; // an installed browser is connected
        // Websites are locked, so a browser that can't be read is closed.
        bool closesUnconnected = false;
    };

    // The readers of what the rules judge. A reader that returns a reference
    // returns one that stays valid until its store next changes.
    struct Sources {
        std::function<const std::vector<Block>&()> blocks;
        std::function<const SettingsLock&()> settingsLock;
        std::function<std::optional<Date>()> settingsOpenUntil;
        std::function<const PlacePresence&()> presence;
        // The session monitor's last state and the time of its last poll.
        std::function<const DaemonState&()> state;
        std::function<Date()> monitorNow;
        std::function<std::optional<std::string>()> bootID;
        std::function<Browsers()> browsers;
        std::shared_ptr<const Clock> clock;
    };

    explicit LockQuestions(Sources sources) : sources_(std::move(sources)) {}
    LockQuestions(const LockQuestions&) = default;
    LockQuestions& operator=(const LockQuestions&) = default;
    virtual ~LockQuestions() = default;

    // The time every lock is judged by: the clock on the boot's time line
    // once the daemon has anchored it, so that no change of the wall clock
    // loosens a lock; until then the later of the monitor's last poll and
    // the clock.
    virtual Date lockTime() const;
    virtual std::optional<std::string> bootID() const { return sources_.bootID(); }

    // Several answers that must agree, read at one moment.
    template <class Ask> auto ask(Ask&& question) const {
        const Calendar calendar = Calendar::current();
        const std::optional<std::string> boot = bootID();
        return question(rules(calendar, boot));
    }

    virtual bool isBlockLocked(const Block& block) const;
    virtual bool isAnyBlockLocked() const;
    virtual bool isSettingsLockEngaged() const;
    // The settings lock covers blocks and holds now.
    virtual bool isSettingsCoverEngaged() const;
    virtual bool isAnySiteBlockLocked() const;
    virtual bool settingsCoverHolds() const;
    virtual bool refusesSiteLock(const std::optional<Block>& from, const Block& to) const;
    virtual bool settingsLockRefusesSites(const BlockLock& lock, bool coversBlocks) const;
    // A locked block names the place.
    virtual bool isPlaceLocked(const Uuid& place) const;
    // A lock in force holds the place: the settings lock naming it while
    // engaged, or a locked block naming it.
    virtual bool isPlaceHeld(const Uuid& place) const;
    // The places the stored locks name, the blocks' and the settings
    // lock's, in force or not.
    virtual std::set<Uuid> namedPlaces() const;
    // What forgetting the place would change; `now` is the lock time the
    // settings' open window is judged and set on.
    virtual LockRules::ForgetPlace forgetPlace(const Uuid& place, Date now) const;
    // A block is locked or the settings lock is engaged: the lock guard
    // runs, and the app can't be uninstalled.
    virtual bool isBlockOrSettingsLocked() const;
    // A running firm or locked session, or a locked block.
    virtual bool isSomethingLocked() const;
    // The block of the running session, if one runs.
    virtual std::optional<Uuid> sessionBlockID() const;
    // The block is on and its place rule, if any, holds here now.
    virtual bool isBlockEnforced(const Block& block) const;
    // Websites go unblocked: the blocker has checked the browsers, has site
    // rules, no browser is connected, and a browser that opens is left open
    // (while websites are locked it is closed instead).
    virtual bool websitesExposed() const;

  private:
    LockRules rules(const Calendar& calendar, const std::optional<std::string>& bootID) const;

    Sources sources_;
};

} // namespace halvenmoor
