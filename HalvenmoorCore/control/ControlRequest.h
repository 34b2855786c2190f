#pragma once

// What a tool call may name: the ten tools, the argument names each takes,
// and the most helpful refusal for a name that is neither.

#include "HalvenmoorCore/control/ControlRefusal.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

struct ControlRequest {
    // The ten tool names, matched exactly (case, underscores and spaces count).
    static const std::set<std::string, std::less<>>& toolNames();
    // The argument names a tool takes; nothing for a name that isn't a tool.
    static const std::vector<std::string>* argumentNames(std::string_view tool);

    // For a name that is not one of the ten tools.
    static ControlRefusal refusalForUnknownTool(std::string_view name);
    // For an argument name the tool doesn't take.
    static ControlRefusal refusalForUnknownArgument(std::string_view name);
};

} // namespace halvenmoor
