#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/support/AppInstance.h"
#include "platform/ProcessTable.h"

namespace halvenmoor {

// True when one of the arguments is exactly the background switch; one that
// merely begins with it does not count.
bool hasBackgroundSwitch(const std::vector<std::string>& arguments);

// Whether this process was started with the background switch. Read once,
// on first use, from the process's own command line, and never changed.
bool launchedInBackground();

// Whether the connector started this process (the connector switch, exactly).
bool launchedByConnector();

// Whether an update started this process as its new version.
bool launchedAfterUpdate();

// How other copies of the app run, by their command line.
enum class LaunchKind {
    agent,       // the background switch, neither the connector's nor an update's
    afterUpdate, // an update's new version
};

// This user's processes of `executable` of that kind, other than this one.
std::vector<ProcessIdentity> runningCopies(const std::filesystem::path& executable, LaunchKind kind);

} // namespace halvenmoor
