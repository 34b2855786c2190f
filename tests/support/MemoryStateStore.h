#pragma once

// A state store in memory that counts saves and fails on demand.

#include <optional>
#include <stdexcept>

#include "daemon/StateStore.h"

namespace halvenmoor::testing {

class MemoryStore final : public StateStore {
  public:
    std::optional<DaemonState> load() override {
        if (failLoad) {
            throw std::runtime_error("The store can't be read.");
        }
        return stored;
    }
    void save(const DaemonState& state) override {
        ++saves;
        if (failSave) {
            throw std::runtime_error("The store can't be written.");
        }
        stored = state;
    }
    void purge() override {
        ++purges;
        stored.reset();
    }

    std::optional<DaemonState> stored;
    bool failLoad = false;
    bool failSave = false;
    int saves = 0;
    int purges = 0;
};

} // namespace halvenmoor::testing
