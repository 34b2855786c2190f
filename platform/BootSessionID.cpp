#include "platform/BootSessionID.h"

#include "HalvenmoorCore/support/BootID.h"

namespace halvenmoor {

const std::optional<std::string>& bootSessionID() {
    return currentBootID();
}

} // namespace halvenmoor
