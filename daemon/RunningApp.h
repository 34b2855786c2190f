#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "HalvenmoorCore/support/Hashing.h"

namespace halvenmoor {

// One running process of one app, as a scan reports it. A process that
// belongs to several apps is listed once per app.
struct RunningApp {
    std::int32_t pid = 0;
    std::string bundleID;  // as the scanner read it, in its own letter case
    std::uint32_t uid = 0; // owner; 0 when the scanner could not read it

    bool operator==(const RunningApp&) const = default;
};

} // namespace halvenmoor

template <> struct std::hash<halvenmoor::RunningApp> {
    std::size_t operator()(const halvenmoor::RunningApp& app) const noexcept {
        std::size_t seed = std::hash<std::int32_t>{}(app.pid);
        seed = halvenmoor::hashCombine(seed, std::hash<std::string>{}(app.bundleID));
        return halvenmoor::hashCombine(seed, std::hash<std::uint32_t>{}(app.uid));
    }
};
