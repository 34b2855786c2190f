/*
 * Forgets expired reports first, then refuses a site still held, or any site while the table is
 * full.
 */
#include "HalvenmoorCore/web/BlockReports.h"

#include <chrono>

namespace halvenmoor {

bool BlockReports::shouldReport(const std::string& site, Clock::Monotonic now) {
    std::erase_if(reported_, [&](const auto& entry) {
        return std::chrono::duration<double>(now - entry.second).count() >= window;
    });
    if (reported_.contains(site) || reported_.size() >= perWindow)
        return false;
    // Refusals don't renew the time.
    reported_.emplace(site, now);
    return true;
}

} // namespace halvenmoor
