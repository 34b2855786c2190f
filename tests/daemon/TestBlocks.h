#pragma once

// A block for tests: the apps listed by their identifiers (each its own
// name), the sites as typed, no lock.

#include <string>
#include <utility>
#include <vector>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor::testing {

inline Block makeBlock(std::string name, std::vector<std::string> apps = {},
                       std::vector<std::string> websites = {}) {
    Block block;
    block.id = Uuid::random();
    block.name = std::move(name);
    for (auto& bundleID : apps) {
        block.apps.push_back(AppRule{bundleID, bundleID, std::nullopt});
    }
    for (auto& site : websites) {
        block.websites.push_back(WebsiteRule{site, false});
    }
    return block;
}

} // namespace halvenmoor::testing
