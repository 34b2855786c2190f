#pragma once

#include <optional>
#include <string>

namespace halvenmoor {

// The kernel's identifier of the current boot, so that a lock that lasts
// until a restart can tell whether one happened. Read once per process,
// safely from any thread, and never refreshed; none when unreadable.
const std::optional<std::string>& bootSessionID();

} // namespace halvenmoor
