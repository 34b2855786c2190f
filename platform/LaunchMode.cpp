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

} // namespace

bool hasBackgroundSwitch(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), backgroundSwitch) != arguments.end();
}

bool launchedInBackground() {
    static const bool value = hasBackgroundSwitch(processArguments());
    return value;
}

} // namespace halvenmoor
