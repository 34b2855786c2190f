#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/InstalledApps.h"

namespace halvenmoor {

// Opens a web address with a chosen installed app, as the desktop does: the
// program of the app's desktop entry with the address as one argument,
// started directly (never through a shell) in a session of its own.
class AppOpener {
  public:
    explicit AppOpener(std::shared_ptr<InstalledApps> apps);

    // The entry in force of the app with this identifier, if it is installed.
    std::optional<DesktopEntry> application(std::string_view bundleID) const;

    // Starts the entry's program on the address; false when the entry can't
    // be read, names no program or the program can't be started.
    bool open(const DesktopEntry& app, std::string_view address) const;

    // Starts a program with these arguments (the first names it, looked up
    // in PATH when bare), detached: standard input from /dev/null, a session
    // of its own, default signal handling; reaped when it ends. False when
    // it can't be started.
    static bool startDetached(const std::vector<std::string>& arguments);

  private:
    std::shared_ptr<InstalledApps> apps_;
};

} // namespace halvenmoor
