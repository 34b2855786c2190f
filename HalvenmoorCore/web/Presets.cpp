#include "HalvenmoorCore/web/Presets.h"

#include <iterator>
#include <optional>

#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/Resources.h"
#include "HalvenmoorCore/web/AdultList.h"

namespace halvenmoor {

namespace {

// A JSON array of strings, or none for anything else.
std::optional<std::vector<std::string>> decodeHostList(const std::string& bytes) {
    try {
        Json json = parseJson(bytes);
        if (!json.is_array()) {
            return std::nullopt;
        }
        std::vector<std::string> hosts;
        hosts.reserve(json.size());
        for (const auto& element : json) {
            if (!element.is_string()) {
                return std::nullopt;
            }
            hosts.push_back(element.get<std::string>());
        }
        return hosts;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

Presets::Lists Presets::load(const std::filesystem::path& folder) {
    Lists lists;
    for (PresetID preset : allPresetIDs) {
        if (preset == PresetID::adult) {
            continue;
        }
        std::error_code error;
        std::filesystem::path path = folder / (std::string(rawValue(preset)) + ".json");
        if (!std::filesystem::is_regular_file(path, error)) {
            continue;
        }
        auto bytes = readFile(path);
        if (!bytes) {
            continue;
        }
        if (auto hosts = decodeHostList(*bytes)) {
            lists.emplace(preset, std::move(*hosts));
        }
    }
    return lists;
}

const Presets::Lists& Presets::builtIn() {
    static const Lists lists = load(resourceDirectory() / "Presets");
    return lists;
}

const std::vector<std::string>& Presets::domains(PresetID preset) {
    static const std::vector<std::string> none;
    if (preset == PresetID::adult) {
        return none;
    }
    const Lists& lists = builtIn();
    auto found = lists.find(preset);
    return found == lists.end() ? none : found->second;
}

std::size_t Presets::count(PresetID preset) {
    if (preset == PresetID::adult) {
        return AdultList::count();
    }
    return domains(preset).size();
}

} // namespace halvenmoor
