#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Halvenmoor/enforcement/DaemonClient.h"
#include "Halvenmoor/enforcement/DaemonFeed.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/EnforcementPlan.h"
#include "HalvenmoorCore/model/LockQuestions.h"
#include "HalvenmoorCore/model/OpenUsage.h"
#include "HalvenmoorCore/model/PlacePresence.h"
#include "HalvenmoorCore/model/Schedule.h"
#include "HalvenmoorCore/model/SettingsLock.h"
#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

// Where the app decides what is enforced outside sessions: the blocks the
// browsers hold, the apps the daemon keeps closed and whether the places
// need location, worked out again whenever what they depend on changes;
// the schedules the daemon runs; and, on each poll of the daemon's state,
// whether a lock holds the websites and the guard. Main thread only.
class EnforcementPass {
  public:
    struct Services {
        DaemonClient* client = nullptr;
        const LockQuestions* locks = nullptr;
        std::shared_ptr<const Clock> clock;
        // What the pass reads.
        std::function<const std::vector<Block>&()> blocks;
        std::function<const std::vector<Schedule>&()> schedules;
        std::function<const SettingsLock&()> settingsLock;
        std::function<const PlacePresence&()> presence;
        std::function<const std::map<Uuid, OpenUsage>&()> openUsage;
        // The daemon has answered the session monitor.
        std::function<bool()> daemonReachable;
        // Where it hands what it decides: the places store, the browser
        // blocker (its blocks and its lock flag) and the lock guard.
        std::function<void(bool needed)> setLocationNeeded;
        std::function<void(const BlockRefs& kept)> setBrowserBlocks;
        std::function<void(bool locked)> setSitesLocked;
        std::function<void(bool locked)> setGuardLocked;
    };

    explicit EnforcementPass(Services services);

    // What is enforced outside sessions, worked out again and handed on.
    void apply();
    // The schedules and blocks, handed to the daemon.
    void pushSchedules();
    // A poll of the daemon's state: the lock flags, and the schedules the
    // first time the daemon answers.
    void polled();
    bool pushedSchedules() const { return pushedSchedules_; }

  private:
    Services services_;
    DaemonFeed feed_;
    bool pushedSchedules_ = false;
};

} // namespace halvenmoor
