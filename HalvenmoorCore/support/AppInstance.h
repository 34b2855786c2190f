#pragma once

#include <string_view>

namespace halvenmoor {

// What the app and the connector agree on about a running app.

// The app's single-instance lock in its data folder: the running instance
// holds an exclusive flock on it for its whole life.
inline constexpr std::string_view instanceLockName = "instance.lock";

// The switch the login agent starts the app with: no window, only the
// blocking and the menu-bar item.
inline constexpr std::string_view backgroundSwitch = "--background";

// Given after the background switch by the connector: an app started this
// way that can't become the instance ends at once instead of waiting.
inline constexpr std::string_view connectorSwitch = "--started-by-connector";

// The switch an update starts its new version with: it says so to the old
// one, then waits, like the background agent, until the old one has quit,
// and opens its window.
inline constexpr std::string_view afterUpdateSwitch = "--after-update";

} // namespace halvenmoor
