#include "platform/LaunchMode.h"

#include <algorithm>

#include "HalvenmoorCore/support/Resources.h"

namespace halvenmoor {

namespace {

// /proc/self/cmdline holds the arguments separated by NUL bytes.
std::vector<std::string> processArguments() {
    const std::string text = readFile("/proc/self/cmdline").value_or(std::string());
    std::vector<std::string> arguments;
    std::string::size_type start = 0;
    while (start < text.size()) {
        auto end = text.find('\0', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

// Read once, on first use: the command line never changes.
const std::vector<std::string>& launchArguments() {
    static const std::vector<std::string> arguments = processArguments();
    return arguments;
}

bool hasSwitch(const std::vector<std::string>& arguments, std::string_view name) {
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
}

} // namespace

bool hasBackgroundSwitch(const std::vector<std::string>& arguments) { return hasSwitch(arguments, backgroundSwitch); }

bool launchedInBackground() { return hasBackgroundSwitch(launchArguments()); }

bool launchedByConnector() { return hasSwitch(launchArguments(), connectorSwitch); }

} // namespace halvenmoor
