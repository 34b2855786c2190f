#include "HalvenmoorCore/model/Words.h"

#include <exception>
#include <optional>

#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/Resources.h"

namespace halvenmoor {

std::vector<std::string> Words::parse(std::string_view bytes) {
    // A damaged list only costs word challenges (they fall back to
    // characters), so any failure gives the empty list and nothing else.
    try {
        const Json json = parseJson(bytes);
        return decode<std::vector<std::string>>(json, JsonCodec::reference());
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<std::string> Words::load(const std::filesystem::path& path) {
    const auto bytes = readFile(path);
    return bytes ? parse(*bytes) : std::vector<std::string>{};
}

const std::vector<std::string>& Words::all() {
    static const std::vector<std::string> words = [] {
        const auto bytes = readResource("words.json");
        return bytes ? parse(*bytes) : std::vector<std::string>{};
    }();
    return words;
}

} // namespace halvenmoor
