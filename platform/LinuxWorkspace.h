#pragma once

#include <cstdint>

#include "platform/InstalledApps.h"
#include "platform/ProcessSignaller.h"
#include "platform/Workspace.h"

namespace halvenmoor {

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
