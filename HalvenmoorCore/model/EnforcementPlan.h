#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/BlockedEvent.h"
#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/model/OpenUsage.h"
#include "HalvenmoorCore/model/PlacePresence.h"
#include "HalvenmoorCore/model/SettingsLock.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

// Blocks held where they are kept.
using BlockRefs = std::vector<std::reference_wrapper<const Block>>;

// What is enforced outside sessions, worked out from the blocks, the
// settings lock, where the machine is and the running timed opens.
struct EnforcementPlan {
    // Location fixes are needed: an enabled block, or else the settings
    // lock, has a location lock (whether or not it applies here).
    bool locationNeeded = false;
    // The enabled blocks, in store order, whose place rule is in force and
    // that no running timed open lets through: those given to make(), not
    // copies, as a block can hold hundreds of thousands of sites. The plan
    // lives no longer than they do.
    BlockRefs kept;
    // The bundle identifiers of every app of the kept blocks.
    std::set<std::string> standingApps;

    static EnforcementPlan make(const std::vector<Block>& blocks, const SettingsLock& settingsLock,
                                const PlacePresence& presence, const std::map<Uuid, OpenUsage>& usage,
                                Date now);
    // Blocks that would be gone before the plan is read.
    static EnforcementPlan make(std::vector<Block>&& blocks, const SettingsLock& settingsLock,
                                const PlacePresence& presence, const std::map<Uuid, OpenUsage>& usage,
                                Date now) = delete;
};

// The closed-app event an open offer is made for: the last app event of the
// state later than `offeredUpTo`; none when there is none. Website events
// never count.
std::optional<BlockedEvent> newestAppEvent(const DaemonState& state, Date offeredUpTo);

} // namespace halvenmoor
