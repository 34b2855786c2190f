#include "HalvenmoorCore/web/RewriteGuard.h"

#include <algorithm>
#include <chrono>

namespace halvenmoor {

namespace {

double secondsBetween(Clock::Monotonic earlier, Clock::Monotonic later) {
    return std::chrono::duration<double>(later - earlier).count();
}

} // namespace

RewriteGuard::Answer RewriteGuard::allow(const std::string& tabKey, const std::string& target,
                                         Clock::Monotonic now) {
    std::erase_if(entries_,
                  [&](const auto& entry) { return secondsBetween(entry.second.last, now) >= window; });
    const std::string key = tabKey + " " + target;
    auto found = entries_.find(key);
    if (found != entries_.end()) {
        if (secondsBetween(found->second.last, now) < pause)
            return Answer::skip;
        if (found->second.count < perKey) {
            found->second = {found->second.count + 1, now};
            return Answer::rewrite;
        }
        return Answer::giveUp;
    }
    if (entries_.size() >= capacity) {
        auto oldest =
            std::ranges::min_element(entries_, {}, [](const auto& entry) { return entry.second.last; });
        entries_.erase(oldest);
    }
    entries_.emplace(key, Entry{1, now});
    return Answer::rewrite;
}

} // namespace halvenmoor
