#include "HalvenmoorCore/support/Date.h"

#include <chrono>

namespace halvenmoor {

Date Date::now() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return fromUnix(std::chrono::duration<double>(sinceEpoch).count());
}

} // namespace halvenmoor
