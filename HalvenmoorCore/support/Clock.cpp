#include "HalvenmoorCore/support/Clock.h"

#include <thread>

namespace halvenmoor {

void Clock::sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

} // namespace halvenmoor
