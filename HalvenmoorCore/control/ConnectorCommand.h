#pragma once

// The command that registers the connector with Claude Code, for the user to
// paste into a terminal.

#include <string>
#include <string_view>

namespace halvenmoor {

struct ConnectorCommand {
    static constexpr std::string_view prefix = "claude mcp add --scope user halvenmoor -- ";

    // The prefix followed by the connector's path, quoted when it holds a space.
    static std::string registration(std::string_view executable);
};

} // namespace halvenmoor
