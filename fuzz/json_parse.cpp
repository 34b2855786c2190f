// The reader of every file and message of the system takes any bytes. It
// must give a value or a JsonError, never a crash, and read what the JSON
// library's own parser reads alike: the same verdict on every input, and
// for what both accept the same values, a repeated key keeping its first
// place and its last value. The one verdict of its own is by design: it
// refuses nesting deeper than maxJsonDepth, which the library takes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "HalvenmoorCore/support/Json.h"
#include "fuzz/Require.h"

namespace {

using halvenmoor::Json;

// How deeply a value nests, the top level being depth 1; counted without
// recursion, since the library's value may nest as deep as the input allows.
int depthOf(const Json& value) {
    int deepest = 0;
    std::vector<std::pair<const Json*, int>> pending{{&value, 1}};
    while (!pending.empty()) {
        const auto [json, depth] = pending.back();
        pending.pop_back();
        if (!json->is_structured()) {
            continue;
        }
        deepest = std::max(deepest, depth);
        for (const Json& element : *json) {
            pending.emplace_back(&element, depth + 1);
        }
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<Json> read;
    try {
        read = halvenmoor::parseJson(bytes);
    } catch (const halvenmoor::JsonError&) {
    }
    // Small inputs only: the library's parser takes time in the square of
    // an object's members.
    std::optional<Json> library;
    try {
        library = Json::parse(bytes);
    } catch (const Json::exception&) {
    }
    if (!read) {
        // Refused: so must the library refuse it, unless it nests too deeply.
        halvenmoor::fuzz::require(!library || depthOf(*library) > halvenmoor::maxJsonDepth);
        return 0;
    }
    halvenmoor::fuzz::require(library && *read == *library);
    halvenmoor::fuzz::require(halvenmoor::parseJson(halvenmoor::writeJson(*read)) == *read);
    return 0;
}
