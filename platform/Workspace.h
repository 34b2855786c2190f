#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ProcessTable.h"

namespace halvenmoor {

// A running process of the user seen as the installed app it belongs to.
struct WorkspaceApp {
    std::string bundleID;
    std::string name;
    std::string desktopID;
    std::filesystem::path desktopFile; // where the app is installed
    ProcessInfo process;
    bool regular = true; // an app the user picks from menus (its entry has no NoDisplay)

    bool operator==(const WorkspaceApp&) const = default;
};

// The user's running apps, and quitting them.
class Workspace {
  public:
    virtual ~Workspace() = default;

    // One record for each app that each of the user's processes belongs to,
    // in process order; a process that belongs to no app is left out.
    virtual std::vector<WorkspaceApp> runningApps() = 0;

    // Asks the app to quit (SIGTERM). False when its process is gone.
    virtual bool terminate(const WorkspaceApp& app) = 0;

    // Ends the app at once (SIGKILL). False when its process is gone.
    virtual bool forceTerminate(const WorkspaceApp& app) = 0;
};

} // namespace halvenmoor
