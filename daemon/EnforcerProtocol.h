#pragma once

// The messages each enforcer (filter, guard, agent) would serve to a
// separate, privileged daemon process. Nothing implements or calls this
// here: in-process enforcers are an Enforcer. Each operation is one
// asynchronous message; a reply is called once by the peer.

#include <functional>

#include "daemon/EnforcementPayload.h"

namespace halvenmoor {

class EnforcerProtocol {
  public:
    virtual ~EnforcerProtocol();

    virtual void apply(const EnforcementPayload& payload) = 0;
    virtual void ping(std::function<void()> reply) = 0;
    virtual void promptAccessibility() = 0;
};

} // namespace halvenmoor
