#include "HalvenmoorCore/web/ChannelCache.h"

namespace halvenmoor {

ChannelCache::ChannelCache(const Clock& clock, Fetch fetch) : clock_(clock), fetch_(std::move(fetch)) {}

YouTube::Channel ChannelCache::cachedChannel(const std::string& ref) {
    const Clock::Monotonic now = clock_.monotonicNow();
    if (const auto answer = known_.find(ref); answer != known_.end()) {
        if (answer->second.channel) {
            return YouTube::Channel::known(*answer->second.channel);
        }
        if (now - answer->second.at < failureMemory) {
            return YouTube::Channel::none();
        }
    }
    if (const auto asked = asking_.find(ref); asked != asking_.end()) {
        const auto wait = ref.starts_with("v:") ? videoWait : pageWait;
        // No second request while one is recorded.
        return now - asked->second < wait ? YouTube::Channel::unknown() : YouTube::Channel::none();
    }
    lookup(ref);
    return YouTube::Channel::unknown();
}

void ChannelCache::lookup(const std::string& ref) {
    const auto address = YouTube::lookupURL(ref);
    if (!address) {
        known_[ref] = Answer{std::nullopt, clock_.monotonicNow()};
        return;
    }
    asking_[ref] = clock_.monotonicNow();
    fetch_(ref, *address);
}

void ChannelCache::finished(const std::string& ref, const std::optional<std::string>& body) {
    asking_.erase(ref);
    if (known_.size() >= capacity) {
        known_.clear();
    }
    known_[ref] = Answer{body ? YouTube::channel(ref, *body) : std::nullopt, clock_.monotonicNow()};
}

} // namespace halvenmoor
