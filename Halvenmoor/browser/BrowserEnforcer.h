#pragma once

#include <memory>

#include "daemon/Enforcer.h"

namespace halvenmoor {

class BrowserBlocker;

// The daemon's way to the browser blocker: each payload's session goes to the
// blocker on the main thread.
class BrowserEnforcer final : public Enforcer {
  public:
    // Holds the blocker: it lives at least as long as the daemon keeps this
    // enforcer.
    BrowserEnforcer(EnforcerKind kind, std::shared_ptr<BrowserBlocker> blocker);

    EnforcerKind kind() const override { return kind_; }

    // Called on the daemon's thread. Hands the session to the blocker as a
    // queued call on the main thread and returns without waiting, so the
    // daemon never waits for the main thread (which in turn never waits for
    // the daemon). Queued calls run in the order they were made, so the
    // blocker always ends with the latest session.
    void apply(const EnforcementPayload& payload) override;

  private:
    EnforcerKind kind_;
    std::shared_ptr<BrowserBlocker> blocker_;
};

} // namespace halvenmoor
