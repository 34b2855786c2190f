#include "platform/LaunchMode.h"

#include <algorithm>

#include "HalvenmoorCore/support/FileRead.h"
#include "platform/CommandLine.h"

namespace halvenmoor {

namespace {

// Read once, on first use: the command line never changes.
const std::vector<std::string>& launchArguments() {
    static const std::vector<std::string> arguments =
        splitCommandLine(readFile("/proc/self/cmdline").value_or(std::string()));
    return arguments;
}

bool hasSwitch(const std::vector<std::string>& arguments, std::string_view name) {
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
}

} // namespace

bool hasBackgroundSwitch(const std::vector<std::string>& arguments) {
    return hasSwitch(arguments, backgroundSwitch);
}

bool launchedInBackground() {
    return hasBackgroundSwitch(launchArguments());
}

bool launchedByConnector() {
    return hasSwitch(launchArguments(), connectorSwitch);
}

bool launchedAfterUpdate() {
    return hasSwitch(launchArguments(), afterUpdateSwitch);
}

} // namespace halvenmoor
