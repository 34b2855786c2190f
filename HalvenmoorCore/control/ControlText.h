#pragma once

// The few text rules the connector's readers share: which characters are
// trimmed where, and how names are compared when case doesn't count.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvenmoor {

struct ControlText {
    // Without the whitespace and line breaks (Unicode White_Space) at either end.
    static std::string_view trimmed(std::string_view text);
    // Without the spaces and tabs at either end; other white space stays.
    static std::string_view trimmedSpacesAndTabs(std::string_view text);
    // Full Unicode lower case, the same in every locale.
    static std::string lowercased(std::string_view text);
    // Equal when case is ignored (Unicode case folding, no locale) and
    // composed and decomposed forms of a letter count as the same.
    static bool sameIgnoringCase(std::string_view a, std::string_view b);
    // A decimal integer with an optional leading sign and ASCII digits only,
    // that fits in 64 bits; nothing for anything else.
    static std::optional<std::int64_t> integer(std::string_view text);
};

} // namespace halvenmoor
