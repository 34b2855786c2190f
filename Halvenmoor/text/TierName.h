#pragma once

#include <optional>

#include <QString>

#include "HalvenmoorCore/model/ChallengeSpec.h"
#include "HalvenmoorCore/model/Tier.h"

namespace halvenmoor {

// The shown name of a session tier: "Gentle", "Firm" or "Locked", looked up.
QString tierName(Tier tier);
// How a session of the tier can be ended early, looked up.
QString tierDescription(Tier tier);
// The same, naming the block's typed challenge for a firm session with one.
QString tierDescription(Tier tier, const std::optional<ChallengeSpec>& challenge);

} // namespace halvenmoor
