#pragma once

// A state store in memory that counts saves and fails on demand. Safe to use
// from the daemon's thread while the test reads it on another.

#include <mutex>
#include <optional>
#include <stdexcept>

#include "daemon/StateStore.h"

namespace halvenmoor::testing {

class MemoryStore final : public StateStore {
  public:
    explicit MemoryStore(std::optional<DaemonState> initial = std::nullopt) : stored_(std::move(initial)) {}

    std::optional<DaemonState> load() override {
        const std::lock_guard lock(mutex_);
        if (failingLoad_) {
            throw std::runtime_error("The store can't be read.");
        }
        return stored_;
    }
    void save(const DaemonState& state) override {
        const std::lock_guard lock(mutex_);
        ++saves_;
        if (failing_) {
            throw std::runtime_error("The store can't be written.");
        }
        stored_ = state;
    }
    void purge() override {
        const std::lock_guard lock(mutex_);
        ++purges_;
        stored_.reset();
    }

    // Every save throws while failing; it is still counted.
    void setFailing(bool failing) {
        const std::lock_guard lock(mutex_);
        failing_ = failing;
    }
    // Every load throws while failing.
    void setFailingLoad(bool failing) {
        const std::lock_guard lock(mutex_);
        failingLoad_ = failing;
    }
    void setStored(std::optional<DaemonState> state) {
        const std::lock_guard lock(mutex_);
        stored_ = std::move(state);
    }
    // Forgets the saves counted so far.
    void resetSaves() {
        const std::lock_guard lock(mutex_);
        saves_ = 0;
    }

    std::optional<DaemonState> stored() const {
        const std::lock_guard lock(mutex_);
        return stored_;
    }
    int saves() const {
        const std::lock_guard lock(mutex_);
        return saves_;
    }
    int purges() const {
        const std::lock_guard lock(mutex_);
        return purges_;
    }

  private:
    mutable std::mutex mutex_;
    std::optional<DaemonState> stored_;
    bool failing_ = false;
    bool failingLoad_ = false;
    int saves_ = 0;
    int purges_ = 0;
};

} // namespace halvenmoor::testing
