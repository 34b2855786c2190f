#include "HalvenmoorCore/model/Tier.h"

namespace halvenmoor {

namespace {

constexpr std::array<std::string_view, 3> tierNames{"gentle", "firm", "locked"};

} // namespace

std::string_view rawValue(Tier tier) { return tierNames[static_cast<std::size_t>(tier)]; }

std::optional<Tier> tierFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < tierNames.size(); ++i) {
        if (tierNames[i] == raw) {
            return static_cast<Tier>(i);
        }
    }
    return std::nullopt;
}

Json toJson(Tier tier, const JsonCodec&) { return Json(std::string(rawValue(tier))); }

void fromJson(const Json& json, Tier& tier, const JsonCodec&) {
    tier = static_cast<Tier>(decodeRawText(json, tierNames, "Tier"));
}

} // namespace halvenmoor
