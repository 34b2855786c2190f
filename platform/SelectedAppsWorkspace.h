#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/InstalledApps.h"
#include "platform/ProcessSignaller.h"
#include "platform/ProcessTable.h"
#include "platform/Workspace.h"

namespace halvenmoor {

// The current user's running apps, narrowed to a few identifiers: only the
// processes of those apps' programs are read past their executable's path,
// and when none of the apps is installed no process is read at all. For a
// watcher that polls for a handful of apps.
class SelectedAppsWorkspace final : public Workspace {
  public:
    SelectedAppsWorkspace(std::set<std::string> bundleIDs, std::shared_ptr<const ProcessTable> processes,
                          std::shared_ptr<InstalledApps> apps, std::shared_ptr<ProcessSignaller> signaller);
    SelectedAppsWorkspace(std::set<std::string> bundleIDs, std::shared_ptr<const ProcessTable> processes,
                          std::shared_ptr<InstalledApps> apps, std::shared_ptr<ProcessSignaller> signaller,
                          std::uint32_t user);

    // One record for each selected app that each of the user's processes
    // belongs to, in process order.
    std::vector<WorkspaceApp> runningApps() override;
    bool terminate(const WorkspaceApp& app) override;
    bool forceTerminate(const WorkspaceApp& app) override;

  private:
    std::set<std::string> bundleIDs_;
    std::shared_ptr<const ProcessTable> processes_;
    std::shared_ptr<InstalledApps> apps_;
    std::shared_ptr<ProcessSignaller> signaller_;
    std::uint32_t user_;
};

} // namespace halvenmoor
