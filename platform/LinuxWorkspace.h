#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/InstalledApps.h"
#include "platform/ProcessSignaller.h"
#include "platform/Workspace.h"

namespace halvenmoor {

// Adds the apps `process` runs to `running`: the index's entries for its
// executable that `wanted` accepts, each identifier once, since two entries
// can give one (firefox and firefox-esr).
void addAppsOf(const ProcessInfo& process, const DesktopAppIndex& index,
               const std::function<bool(const std::string& bundleID)>& wanted,
               std::vector<WorkspaceApp>& running);

// The processes of one user (the current one unless told otherwise) whose
// executable is an installed entry's program.
class LinuxWorkspace final : public Workspace {
  public:
    LinuxWorkspace(const ProcessTable& processes, InstalledApps& apps, ProcessSignaller& signaller);
    LinuxWorkspace(const ProcessTable& processes, InstalledApps& apps, ProcessSignaller& signaller,
                   std::uint32_t user);

    std::vector<WorkspaceApp> runningApps() override;
    bool terminate(const WorkspaceApp& app) override;
    bool forceTerminate(const WorkspaceApp& app) override;

  private:
    const ProcessTable& processes_;
    InstalledApps& apps_;
    ProcessSignaller& signaller_;
    std::uint32_t user_;
};

} // namespace halvenmoor
