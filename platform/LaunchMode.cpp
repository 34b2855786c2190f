#include "platform/LaunchMode.h"

#include <algorithm>
#include <unistd.h>

#include "HalvenmoorCore/support/FileRead.h"
#include "platform/CommandLine.h"
#include "platform/ProcProcessTable.h"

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

std::vector<ProcessIdentity> runningCopies(const std::filesystem::path& executable, LaunchKind kind) {
    const std::string wanted = executable.lexically_normal().string();
    std::vector<ProcessIdentity> found;
    if (wanted.empty()) {
        return found;
    }
    for (const auto& process :
         ProcProcessTable().listWhere([&wanted](std::string_view path) { return path == wanted; })) {
        if (process.uid != ::getuid() || process.pid == ::getpid()) {
            continue;
        }
        const auto text = readFile("/proc/" + std::to_string(process.pid) + "/cmdline");
        const auto arguments = splitCommandLine(text ? *text : std::string());
        const bool afterUpdate = hasSwitch(arguments, afterUpdateSwitch);
        const bool agent =
            hasSwitch(arguments, backgroundSwitch) && !hasSwitch(arguments, connectorSwitch) && !afterUpdate;
        if (kind == LaunchKind::agent ? agent : afterUpdate) {
            found.push_back(process.identity());
        }
    }
    return found;
}

} // namespace halvenmoor
