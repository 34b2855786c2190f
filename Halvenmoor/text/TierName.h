#pragma once

#include <QString>

#include "HalvenmoorCore/model/Tier.h"

namespace halvenmoor {

// The shown name of a session tier: "Gentle", "Firm" or "Locked", looked up.
QString tierName(Tier tier);

} // namespace halvenmoor
