#include "HalvenmoorCore/model/PresetID.h"

namespace halvenmoor {

namespace {

constexpr std::array<std::string_view, 12> presetNames{"social", "video",        "news",  "adult",
                                                       "gambling", "games",    "dating", "distractions",
                                                       "email",  "proxies",    "search", "shopping"};

} // namespace

std::string_view rawValue(PresetID preset) { return presetNames[static_cast<std::size_t>(preset)]; }

std::optional<PresetID> presetFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < presetNames.size(); ++i) {
        if (presetNames[i] == raw) {
            return static_cast<PresetID>(i);
        }
    }
    return std::nullopt;
}

Json toJson(PresetID preset, const JsonCodec&) { return Json(std::string(rawValue(preset))); }

void fromJson(const Json& json, PresetID& preset, const JsonCodec&) {
    preset = static_cast<PresetID>(decodeRawText(json, presetNames, "PresetID"));
}

} // namespace halvenmoor
