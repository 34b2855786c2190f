#include "platform/CommandLine.h"

namespace halvenmoor {

std::vector<std::string> splitCommandLine(std::string_view text) {
    std::vector<std::string> arguments;
    while (!text.empty()) {
        const auto end = text.find('\0');
        arguments.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return arguments;
}

std::string_view programFileName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace halvenmoor
