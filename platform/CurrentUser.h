#pragma once

#include <cstdint>

namespace halvenmoor {

// The real user id of this process: the owner of its sessions, of the apps
// it may close and of the peers it talks to.
std::uint32_t currentUserID();

} // namespace halvenmoor
