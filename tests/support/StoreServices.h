#pragma once

// What the stores' tests hand a store for its services: a fixed moment for
// the names of files set aside, and no pause between a save's tries.

#include <chrono>

#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor::testing {

inline Date stamp() {
    return Date::fromUnix(1797327005); // 2026-12-15T09:30:05Z
}

inline void noPause(std::chrono::microseconds) {}

} // namespace halvenmoor::testing
