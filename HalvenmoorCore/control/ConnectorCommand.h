#pragma once

// The command that registers the connector with Claude Code, for the user to
// paste into a terminal.

#include <string>
#include <string_view>

namespace halvenmoor {

struct ConnectorCommand {
    static constexpr std::string_view prefix = "claude mcp add --scope user halvenmoor -- ";

    // The prefix followed by the connector's path as one shell word. A path
    // of letters, digits, "/", ".", "-", "_" and spaces is written as it is,
    // in double quotes when it holds a space; any other path is put in
    // single quotes, so no character of it can change the command.
    static std::string registration(std::string_view executable);
};

} // namespace halvenmoor
