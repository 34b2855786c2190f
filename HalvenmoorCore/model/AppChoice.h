#pragma once

#include <optional>
#include <string>
#include <utility>

#include "HalvenmoorCore/model/AppRule.h"

namespace halvenmoor {

// An installed app as the app lists offer it: the entry a block would hold,
// and whether the system can tell the app's processes when it runs. One it
// can't (its entry starts it through something the system can't follow)
// would be held by a block and never closed, so the lists say so and a
// block doesn't take it.
struct AppChoice : AppRule {
    bool recognised = true;

    AppChoice() = default;
    explicit AppChoice(AppRule rule, bool recognised = true)
        : AppRule(std::move(rule)), recognised(recognised) {}
    AppChoice(std::string bundleID, std::string displayName, std::optional<std::string> path,
              bool recognised = true)
        : AppRule{std::move(bundleID), std::move(displayName), std::move(path)}, recognised(recognised) {}

    bool operator==(const AppChoice&) const = default;
};

} // namespace halvenmoor
