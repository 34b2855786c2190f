#pragma once

#include "daemon/EnforcementPayload.h"
#include "daemon/EnforcerKind.h"

namespace halvenmoor {

// Something that enforces the running session outside the daemon (the
// browser blocker, for example). The daemon keeps a shared reference to each
// registered enforcer until it is replaced or unregistered.
class Enforcer {
  public:
    virtual ~Enforcer() = default;

    // Fixed for the life of the enforcer.
    virtual EnforcerKind kind() const = 0;
    // Takes what to enforce now. The daemon waits for it to return before it
    // goes on; it must not call back into the daemon while it runs (the
    // daemon is not re-entrant: its host queues every operation).
    virtual void apply(const EnforcementPayload& payload) = 0;
    virtual void promptAccessibility() {}
};

} // namespace halvenmoor
