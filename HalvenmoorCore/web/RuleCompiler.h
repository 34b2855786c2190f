#pragma once

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/RuleSnapshot.h"
#include "HalvenmoorCore/model/Tier.h"
#include "HalvenmoorCore/web/Presets.h"

namespace halvenmoor {

// Freezes a block into the rules a session enforces until it ends.
struct RuleCompiler {
    // Typed websites in order (hosts de-duplicated by host and flag,
    // unreadable entries dropped), then the presets' hosts sorted by raw
    // value, the apps (plus the system tools at the locked tier) and the
    // switches. Never fails.
    static RuleSnapshot compile(const Block& block, Tier tier);

    // The same with the presets' hosts taken from the given lists instead of
    // the built-in ones.
    static RuleSnapshot compile(const Block& block, Tier tier, const Presets::Lists& presets);
};

} // namespace halvenmoor
