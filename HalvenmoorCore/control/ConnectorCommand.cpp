#include "HalvenmoorCore/control/ConnectorCommand.h"

#include <algorithm>

namespace halvenmoor {

namespace {

// Characters that mean nothing to a shell except the space, which double
// quotes take care of.
bool plain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '.' || c == '-' || c == '_' || c == ' ';
}

} // namespace

std::string ConnectorCommand::registration(std::string_view executable) {
    std::string path;
    if (!executable.empty() && std::all_of(executable.begin(), executable.end(), plain)) {
        path = executable.find(' ') == std::string_view::npos ? std::string(executable)
                                                              : "\"" + std::string(executable) + "\"";
    } else {
        // Single quotes keep every character as it is; a single quote
        // itself ends the quoting, is escaped, and the quoting starts again.
        path = "'";
        for (const char c : executable) {
            path += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        path += "'";
    }
    return std::string(prefix) + path;
}

} // namespace halvenmoor
