#pragma once

// Starts the app when the connector finds nothing listening: the Halvenmoor
// executable beside the connector, hidden, in a session of its own, so it
// outlives the connector and never touches the protocol's pipes.

#include <string>

namespace halvenmoor {

struct AppLauncher {
    // <folder of this executable>/Halvenmoor; empty when this executable's
    // path can't be read.
    static std::string besideThisExecutable();

    // Runs executable with the one argument "--background", detached (its
    // own session, not a child of this process) with standard input, output
    // and error on the null device, no other inherited descriptors and the
    // default action for SIGPIPE. True
    // once the program has been started; it is not waited for. When it can't
    // be started, writes "halvenmoor-mcp: couldn't start the app: " and the
    // reason as one line to errorFd and returns false.
    static bool launch(const std::string& executable, int errorFd = 2);
};

} // namespace halvenmoor
