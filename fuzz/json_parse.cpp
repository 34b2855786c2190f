// The reader of every file and message of the system takes any bytes. It
// must give a value or a JsonError, never a crash, and read what the JSON
// library's own parser reads alike: the same values, a repeated key keeping
// its first place and its last value.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "HalvenmoorCore/support/Json.h"
#include "fuzz/Require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using halvenmoor::Json;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<Json> read;
    try {
        read = halvenmoor::parseJson(bytes);
    } catch (const halvenmoor::JsonError&) {
        return 0;
    }
    // Small inputs only: the library's parser takes time in the square of
    // an object's members.
    halvenmoor::fuzz::require(*read == Json::parse(bytes));
    halvenmoor::fuzz::require(halvenmoor::parseJson(halvenmoor::writeJson(*read)) == *read);
    return 0;
}
