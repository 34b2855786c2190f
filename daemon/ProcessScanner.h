#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "daemon/RunningApp.h"

namespace halvenmoor {

// The daemon's view of the running processes that belong to apps.
class ProcessScanner {
  public:
    virtual ~ProcessScanner() = default;

    // The app processes running now.
    virtual std::vector<RunningApp> scan() = 0;
    // Asks the process to quit; no answer is awaited.
    virtual void terminate(std::int32_t pid) = 0;
    // The owning user, or nothing when the process can't be read.
    virtual std::optional<std::uint32_t> uid(std::int32_t pid) = 0;
};

} // namespace halvenmoor
