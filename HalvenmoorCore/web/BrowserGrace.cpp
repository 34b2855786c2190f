#include "HalvenmoorCore/web/BrowserGrace.h"

#include <algorithm>
#include <cmath>

namespace halvenmoor {

std::set<std::string> BrowserGrace::update(const std::set<std::string>& open,
                                           const std::set<std::string>& readable, bool active, double now) {
    if (!active) {
        deadlines.clear();
        wasOpen.clear();
        return {};
    }
    for (const auto& browser : readable) {
        deadlines.erase(browser);
    }
    for (const auto& browser : open) {
        auto found = deadlines.find(browser);
        if (found == deadlines.end()) {
            deadlines.emplace(browser, now + first);
        } else if (!wasOpen.contains(browser)) {
            // Closed at the last pass and open again: whatever grace it had,
            // it gets at least the short one.
            found->second = std::max(found->second, now + again);
        }
    }
    wasOpen = open;

    std::set<std::string> due;
    for (const auto& browser : open) {
        auto found = deadlines.find(browser);
        if (found != deadlines.end() && found->second <= now) {
            due.insert(browser);
        }
    }
    return due;
}

std::optional<long long> BrowserGrace::secondsLeft(const std::string& browser, double now) const {
    if (!wasOpen.contains(browser)) {
        return std::nullopt;
    }
    auto found = deadlines.find(browser);
    if (found == deadlines.end()) {
        return std::nullopt;
    }
    double left = std::ceil(found->second - now);
    if (!(left > 0)) {
        return 0;
    }
    // A deadline can't lie further ahead than a clock reading can express;
    // clamp rather than overflow the conversion.
    constexpr double largest = 9.0e18;
    return static_cast<long long>(std::min(left, largest));
}

void BrowserGrace::pause(const std::string& browser, double seconds) {
    auto found = deadlines.find(browser);
    if (found != deadlines.end()) {
        found->second += seconds;
    }
}

} // namespace halvenmoor
