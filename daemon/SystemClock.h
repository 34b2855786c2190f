#pragma once

#include "daemon/Clock.h"

namespace halvenmoor {

// The system's wall clock.
class SystemClock final : public Clock {
public:
    Date now() const override;
};

} // namespace halvenmoor
