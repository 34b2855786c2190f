/*
 * Converts website categories to and from their raw texts and JSON, every function going through
 * the one table presetNames, so the text and JSON forms can't drift apart.
 */
#include "HalvenmoorCore/model/PresetID.h"

#include "HalvenmoorCore/support/EnumNames.h"

namespace halvenmoor {

namespace {

// The table holds texts without enum values, so their order must follow PresetID's declaration.
constexpr EnumNames<PresetID, 12> presetNames{"PresetID",
                                              {"social", "video", "news", "adult", "gambling", "games",
                                               "dating", "distractions", "email", "proxies", "search",
                                               "shopping"}};

} // namespace

std::string_view rawValue(PresetID preset) {
    return presetNames.rawText(preset);
}

std::optional<PresetID> presetFromRaw(std::string_view raw) {
    return presetNames.parseRaw(raw);
}

Json toJson(PresetID preset, const JsonCodec&) {
    return presetNames.toJson(preset);
}

void fromJson(const Json& json, PresetID& preset, const JsonCodec&) {
    preset = presetNames.fromJson(json);
}

} // namespace halvenmoor
