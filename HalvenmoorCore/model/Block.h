#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HalvenmoorCore/model/AppRule.h"
#include "HalvenmoorCore/model/BlockLock.h"
#include "HalvenmoorCore/model/ChallengeSpec.h"
#include "HalvenmoorCore/model/OpenLimit.h"
#include "HalvenmoorCore/model/PlacePresence.h"
#include "HalvenmoorCore/model/PresetID.h"
#include "HalvenmoorCore/model/WebsiteRule.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/JsonTypes.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

// The user's main object: websites (with exceptions), apps and site
// categories to block, a few switches, a typed challenge, a lock and an
// optional allowance of timed opens.
struct Block {
    Uuid id;
    std::string name;
    std::string icon = "lock";
    std::vector<WebsiteRule> websites;
    std::vector<AppRule> apps;
    std::set<PresetID> presets;
    bool freezesMac = false;
    ChallengeSpec challenge = ChallengeSpec::standard();
    bool isEnabled = false;
    BlockLock lock;
    bool safeSearch = false;
    std::optional<OpenLimit> openLimit;

    // Blocks nothing at all.
    bool isEmpty() const;
    // Blocks some website (SafeSearch and categories count).
    bool blocksSites() const;
    // SafeSearch is the only thing the block does.
    bool isSafeSearchOnly() const;

    // The websites are held by a lock that hasn't run out. `settingsCover`:
    // an outer lock (the settings lock) covers the block right now.
    bool holdsSitesLocked(bool settingsCover, Date now, const std::optional<std::string>& bootID) const;

    // A save from `from` (none for a new block) to `to` must be refused: it
    // newly locks websites in while no browser is connected to enforce them.
    static bool siteLockRefused(const std::optional<Block>& from, const Block& to, bool settingsCover,
                                bool browserConnected, Date now, const std::optional<std::string>& bootID);

    // The block is on and applies where the computer is now.
    bool isEnforced(const PlacePresence& presence) const;
    // The block is on and its lock holds now.
    bool isLocked(Date now, const Calendar& calendar, const std::optional<std::string>& bootID,
                  const PlacePresence& presence) const;

    bool operator==(const Block&) const = default;
};

Json toJson(const Block& block, const JsonCodec& codec);
void fromJson(const Json& json, Block& block, const JsonCodec& codec);

} // namespace halvenmoor
