#pragma once

// Debian's Chromium as the tests name it, and Chrome and Firefox beside it.

#include <string>

#include "platform/browser/BrowserDiscovery.h"

namespace halvenmoor::testing {

inline const std::string chromiumID = "org.chromium.Chromium";
inline const Browser chromium{chromiumID, "Chromium"};
inline const Browser chrome{"com.google.Chrome", "Google Chrome"};
inline const Browser firefox{"org.mozilla.firefox", "Firefox"};

} // namespace halvenmoor::testing
