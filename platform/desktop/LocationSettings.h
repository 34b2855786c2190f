#pragma once

#include <functional>

namespace halvenmoor {

// Opens where the desktop gives programs its location: the GNOME settings
// app on its Location page, started detached. None when that app isn't
// installed; whoever offers the way there then only says where to go.
std::function<void()> locationSettingsOpener();

} // namespace halvenmoor
