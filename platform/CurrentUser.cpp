#include "platform/CurrentUser.h"

#include <unistd.h>

namespace halvenmoor {

std::uint32_t currentUserID() {
    return static_cast<std::uint32_t>(::getuid());
}

} // namespace halvenmoor
