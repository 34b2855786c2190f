#pragma once

// The app as the in-process end-to-end tests start it: its scenes made and
// its launch finished at once, where the app's own main finishes it on the
// first turn of the event loop.

#include "Halvenmoor/shell/AppDelegate.h"
#include "Halvenmoor/shell/HalvenmoorApp.h"

namespace halvenmoor::testing {

inline void launch(HalvenmoorApp& app) {
    app.makeScenes();
    app.delegate().applicationDidFinishLaunching();
}

} // namespace halvenmoor::testing
