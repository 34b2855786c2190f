#pragma once

#include <optional>

#include "HalvenmoorCore/model/DaemonState.h"

namespace halvenmoor {

// Where the daemon keeps its state between runs. Failures are thrown; the
// daemon drops them and goes on with the state it holds in memory, so the
// next successful save writes everything again.
class StateStore {
  public:
    virtual ~StateStore() = default;

    // Called once, while the daemon is built. Nothing (or a failure) means
    // the daemon starts from the empty state.
    virtual std::optional<DaemonState> load() = 0;
    // The whole state, after every change that must survive a restart.
    virtual void save(const DaemonState& state) = 0;
    // Removes everything the store keeps (uninstalling).
    virtual void purge() {}
};

} // namespace halvenmoor
