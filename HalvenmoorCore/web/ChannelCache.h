#pragma once

// The memory behind the video-channel look-ups: answers a reference's
// channel at once from what earlier look-ups found, and starts a look-up
// when it has no answer, so the enforce pass never waits for the network.
// A found channel is kept until the cache is emptied; a failed look-up is
// remembered for ten minutes, so a failing service costs at most one request
// per reference every ten minutes. Every wait is measured on the monotonic
// clock, so setting the wall clock can't stretch or cut one. One thread.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/web/YouTube.h"

namespace halvenmoor {

class ChannelCache {
  public:
    // How long a look-up that found nothing is answered from memory.
    static constexpr std::chrono::seconds failureMemory{600};
    // How long a look-up in flight answers "unknown": a video's short
    // answer, a channel page's longer one; after that "none" until it ends.
    static constexpr std::chrono::seconds videoWait{3};
    static constexpr std::chrono::seconds pageWait{6};
    // With this many answers held, the next one empties the memory first.
    static constexpr std::size_t capacity = 500;

    // Starts fetching the address for the reference; the fetch's end is
    // reported through finished(), later and on the same thread.
    using Fetch = std::function<void(const std::string& ref, const std::string& address)>;

    ChannelCache(const Clock& clock, Fetch fetch);

    // The channel of a reference ("v:<video id>" or "p:<path>"): known, none
    // (none found, or the look-up takes too long), or unknown while it is
    // being looked up. May start a look-up.
    YouTube::Channel cachedChannel(const std::string& ref);

    // A fetch is over: the body of an answer with status 200, or none for
    // every other end (another status, an error, a time-out).
    void finished(const std::string& ref, const std::optional<std::string>& body);

    // The answers held.
    std::size_t size() const { return known_.size(); }

  private:
    struct Answer {
        std::optional<std::string> channel;
        Clock::Monotonic at;
    };

    void lookup(const std::string& ref);

    const Clock& clock_;
    Fetch fetch_;
    std::unordered_map<std::string, Answer> known_;
    std::unordered_map<std::string, Clock::Monotonic> asking_;
};

} // namespace halvenmoor
