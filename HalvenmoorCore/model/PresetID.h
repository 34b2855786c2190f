/*
 * Declares the website categories, an array for walking through them, and their conversions to and
 * from text and JSON.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// A built-in category of websites; the raw text equals the case name.
enum class PresetID {
    social,
    video,
    news,
    adult,
    gambling,
    games,
    dating,
    distractions,
    email,
    proxies,
    search,
    shopping
};

// Kept by hand in declaration order: a new case has to be added here and the size raised, or loops
// over this array miss it.
inline constexpr std::array<PresetID, 12> allPresetIDs{
    PresetID::social,   PresetID::video,   PresetID::news,   PresetID::adult,
    PresetID::gambling, PresetID::games,   PresetID::dating, PresetID::distractions,
    PresetID::email,    PresetID::proxies, PresetID::search, PresetID::shopping};

std::string_view rawValue(PresetID preset);
std::optional<PresetID> presetFromRaw(std::string_view raw);

Json toJson(PresetID preset, const JsonCodec&);
void fromJson(const Json& json, PresetID& preset, const JsonCodec&);

} // namespace halvenmoor
