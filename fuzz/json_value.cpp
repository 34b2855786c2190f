// The connector's JSON reader takes whatever an AI client or a peer on the
// control socket sends. Any bytes must give a value or nothing, never a
// crash, and a value's one-line text must read back to an equal value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "HalvenmoorCore/control/JSONValue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto value = halvenmoor::JSONValue::parse(bytes);
    if (!value) {
        return 0;
    }
    const std::string line = value->line();
    const auto again = halvenmoor::JSONValue::parse(line);
    if (!again || !(*again == *value) || again->hash() != value->hash() || again->line() != line) {
        std::abort();
    }
    return 0;
}
