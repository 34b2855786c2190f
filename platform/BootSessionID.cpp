#include "platform/BootSessionID.h"

#include "platform/BootInfo.h"

namespace halvenmoor {

const std::optional<std::string>& bootSessionID() {
    static const std::optional<std::string> value = BootInfo().bootID();
    return value;
}

} // namespace halvenmoor
