#pragma once

#include <memory>

#include "platform/DesktopAppIndex.h"

namespace halvenmoor {

// The applications installed for the user.
class InstalledApps {
  public:
    virtual ~InstalledApps() = default;

    // The entries in force now. The index is immutable and can be kept and
    // shared across threads; a call is cheap when nothing was installed or
    // removed since the last one.
    virtual std::shared_ptr<const DesktopAppIndex> index() = 0;
};

} // namespace halvenmoor
