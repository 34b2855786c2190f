#pragma once

#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// Where the daemon reads the wall-clock time. It asks afresh every time it
// needs the time and never keeps an answer between operations.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
};

} // namespace halvenmoor
