#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "HalvenmoorCore/support/Clock.h"

namespace halvenmoor {

// Keeps a tab whose page answers every SafeSearch rewrite by loading the
// unsafe search again from being rewritten forever. Timed on the monotonic
// clock, so setting the wall clock can't stop or prolong it.
class RewriteGuard {
  public:
    enum class Answer {
        rewrite, // rewrite now (recorded)
        skip,    // rewritten less than 3 seconds ago: leave it this time
        giveUp,  // rewritten four times: show the block page instead
    };

    static constexpr double window = 30; // seconds without a rewrite that forget a key
    static constexpr double pause = 3;   // seconds between two rewrites of one key
    static constexpr int perKey = 4;
    static constexpr std::size_t capacity = 200;

    // The tab's key ("<browser>/<window>/<tab>", counted from 0) and the
    // address the rewrite would load.
    Answer allow(const std::string& tabKey, const std::string& target, Clock::Monotonic now);

    std::size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        int count = 0;
        Clock::Monotonic last;
    };
    std::map<std::string, Entry> entries_;
};

} // namespace halvenmoor
