#pragma once

// The message by which an enforcer in a separate process would report what
// it blocked, served by the side that receives those reports. Nothing
// implements or calls this here.

#include "HalvenmoorCore/model/BlockedEvent.h"

namespace halvenmoor {

class EnforcerEventsProtocol {
  public:
    virtual ~EnforcerEventsProtocol();

    virtual void reportBlockedFlow(const BlockedEvent& event) = 0;
};

} // namespace halvenmoor
