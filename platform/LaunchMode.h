#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

// The switch the login agent starts the app with: no window, only the
// blocking and the menu-bar item.
inline constexpr std::string_view backgroundSwitch = "--background";

// True when one of the arguments is exactly the background switch; one that
// merely begins with it does not count.
bool hasBackgroundSwitch(const std::vector<std::string>& arguments);

// Whether this process was started with the background switch. Read once,
// on first use, from the process's own command line, and never changed.
bool launchedInBackground();

} // namespace halvenmoor
