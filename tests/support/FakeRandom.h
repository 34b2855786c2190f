#pragma once

// A random source for tests: it hands out numbered texts ("Challenge-1",
// "Challenge-2", ...), or a text the test sets, and fails on demand. Safe to
// use from the daemon's thread while the test reads it on another.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "HalvenmoorCore/support/Crypto.h"
#include "daemon/RandomSource.h"

namespace halvenmoor::testing {

class FakeRandom final : public RandomSource {
  public:
    std::string make(ChallengeStyle style, std::int64_t count) override {
        const std::lock_guard lock(mutex_);
        asked_.emplace_back(style, count);
        if (failing_) {
            throw RandomSourceError();
        }
        if (nextText_) {
            return std::exchange(nextText_, std::nullopt).value();
        }
        return "Challenge-" + std::to_string(asked_.size());
    }

    // Every make throws while failing; it is still counted.
    void setFailing(bool failing) {
        const std::lock_guard lock(mutex_);
        failing_ = failing;
    }
    // The text of the next make, once.
    void setNextText(std::string text) {
        const std::lock_guard lock(mutex_);
        nextText_ = std::move(text);
    }
    // Every style and count asked for, in order.
    std::vector<std::pair<ChallengeStyle, std::int64_t>> asked() const {
        const std::lock_guard lock(mutex_);
        return asked_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<ChallengeStyle, std::int64_t>> asked_;
    std::optional<std::string> nextText_;
    bool failing_ = false;
};

} // namespace halvenmoor::testing
