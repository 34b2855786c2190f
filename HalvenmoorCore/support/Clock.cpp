/*
 * Gives the clock's default readings from the system and pairs the boot seconds with their boot.
 */
#include "HalvenmoorCore/support/Clock.h"

#include <ctime>
#include <thread>

#include "HalvenmoorCore/support/BootID.h"

namespace halvenmoor {

double Clock::bootSeconds() const {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::optional<std::string> Clock::bootID() const {
    return currentBootID();
}

std::optional<BootReading> Clock::bootNow() const {
    auto id = bootID();
    if (!id) {
        return std::nullopt;
    }
    // Both readings come from virtual calls, so a derived clock that overrides either one shows in
    // the pair.
    return BootReading{std::move(*id), bootSeconds()};
}

void Clock::sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

} // namespace halvenmoor
