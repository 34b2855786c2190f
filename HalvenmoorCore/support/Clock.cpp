#include "HalvenmoorCore/support/Clock.h"

#include <thread>
#include <time.h>

namespace halvenmoor {

BootClock::time_point BootClock::now() noexcept {
    timespec reading{};
    ::clock_gettime(CLOCK_BOOTTIME, &reading);
    return time_point(std::chrono::seconds(reading.tv_sec) + std::chrono::nanoseconds(reading.tv_nsec));
}

void Clock::sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

} // namespace halvenmoor
