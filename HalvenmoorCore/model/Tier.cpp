/*
 * Converts tiers to and from text and JSON through the single table tierNames.
 */
#include "HalvenmoorCore/model/Tier.h"

#include "HalvenmoorCore/support/EnumNames.h"

namespace halvenmoor {

namespace {

// Texts follow Tier's declaration order, since the table holds no enum values to pair them with.
constexpr EnumNames<Tier, 3> tierNames{"Tier", {"gentle", "firm", "locked"}};

} // namespace

std::string_view rawValue(Tier tier) {
    return tierNames.rawText(tier);
}

std::optional<Tier> tierFromRaw(std::string_view raw) {
    return tierNames.parseRaw(raw);
}

Json toJson(Tier tier, const JsonCodec&) {
    return tierNames.toJson(tier);
}

void fromJson(const Json& json, Tier& tier, const JsonCodec&) {
    tier = tierNames.fromJson(json);
}

} // namespace halvenmoor
