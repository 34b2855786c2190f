#pragma once

// Debian's Chromium as the tests name it, and Firefox beside it.

#include <string>

#include "platform/browser/BrowserDiscovery.h"

namespace halvenmoor::testing {

inline const std::string chromiumID = "org.chromium.Chromium";
inline const Browser chromium{chromiumID, "Chromium"};
inline const Browser firefox{"org.mozilla.firefox", "Firefox"};

} // namespace halvenmoor::testing
