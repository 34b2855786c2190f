#include "platform/ProcKeyLine.h"

namespace halvenmoor {

std::optional<std::string_view> procKeyLine(std::string_view text, std::string_view key) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lineEnd = text.find('\n', at);
        const std::string_view line =
            text.substr(at, lineEnd == std::string_view::npos ? lineEnd : lineEnd - at);
        if (line.starts_with(key)) {
            return line.substr(key.size());
        }
        if (lineEnd == std::string_view::npos) {
            break;
        }
        at = lineEnd + 1;
    }
    return std::nullopt;
}

} // namespace halvenmoor
