#pragma once

// How the connector's readers take a number typed as text.

#include <cstdint>
#include <optional>
#include <string_view>

namespace halvenmoor {

struct ControlText {
    // A decimal integer with an optional leading sign and ASCII digits only,
    // that fits in 64 bits; nothing for anything else.
    static std::optional<std::int64_t> integer(std::string_view text);
};

} // namespace halvenmoor
