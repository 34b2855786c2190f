/*
 * Declares the session tiers with their text and JSON conversions.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// The order matters: TierPolicy::policy uses the value as an index into its table, so gentle must
// stay 0.
enum class Tier { gentle, firm, locked };

inline constexpr std::array<Tier, 3> allTiers{Tier::gentle, Tier::firm, Tier::locked};

std::string_view rawValue(Tier tier);
std::optional<Tier> tierFromRaw(std::string_view raw);

Json toJson(Tier tier, const JsonCodec&);
void fromJson(const Json& json, Tier& tier, const JsonCodec&);

} // namespace halvenmoor
