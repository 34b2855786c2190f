#pragma once

// Starts the app when the connector finds nothing listening: the Halvenmoor
// executable beside the connector, hidden, in a session of its own, so it
// outlives the connector and never touches the protocol's pipes.

#include <filesystem>
#include <string>
#include <string_view>

#include "HalvenmoorCore/support/AppInstance.h"

namespace halvenmoor {

struct AppLauncher {
    // <folder of this executable>/Halvenmoor; empty when this executable's
    // path can't be read.
    static std::string besideThisExecutable();

    // Whether another process holds the instance lock in dataFolder. Only
    // looks: the file isn't created when missing (then nobody holds it), and
    // the shared lock taken to find out is let go at once. False when it
    // can't be told.
    static bool instanceRunning(const std::filesystem::path& dataFolder);

    // Starts the app with launch() unless an instance already holds the
    // lock in dataFolder; then nothing is started, since a second app would
    // only wait for the first one's lock, and the caller waits for the
    // running one to answer instead. True in that case too.
    static bool startUnlessRunning(const std::string& executable, const std::filesystem::path& dataFolder,
                                   int errorFd = 2);

    // Runs executable with the arguments "--background" and connectorSwitch,
    // detached (its own session, not a child of this process) with standard
    // input, output and error on the null device, no other inherited
    // descriptors and the default action for SIGPIPE. True once the program
    // has been started; it is not waited for. When it can't be started,
    // writes "halvenmoor-mcp: couldn't start the app: " and the reason as
    // one line to errorFd and returns false.
    static bool launch(const std::string& executable, int errorFd = 2);
};

} // namespace halvenmoor
