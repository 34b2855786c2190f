#include "platform/SystemWorkspace.h"

#include "platform/LinuxWorkspace.h"

namespace halvenmoor {

namespace {

class OwningWorkspace final : public Workspace {
  public:
    OwningWorkspace(std::shared_ptr<const ProcessTable> processes, std::shared_ptr<InstalledApps> apps,
                    std::shared_ptr<ProcessSignaller> signaller)
        : processes_(std::move(processes)), apps_(std::move(apps)), signaller_(std::move(signaller)),
          workspace_(*processes_, *apps_, *signaller_) {}

    std::vector<WorkspaceApp> runningApps() override { return workspace_.runningApps(); }
    bool terminate(const WorkspaceApp& app) override { return workspace_.terminate(app); }
    bool forceTerminate(const WorkspaceApp& app) override { return workspace_.forceTerminate(app); }

  private:
    std::shared_ptr<const ProcessTable> processes_;
    std::shared_ptr<InstalledApps> apps_;
    std::shared_ptr<ProcessSignaller> signaller_;
    LinuxWorkspace workspace_;
};

} // namespace

std::shared_ptr<Workspace> makeSystemWorkspace(std::shared_ptr<const ProcessTable> processes,
                                               std::shared_ptr<InstalledApps> apps,
                                               std::shared_ptr<ProcessSignaller> signaller) {
    return std::make_shared<OwningWorkspace>(std::move(processes), std::move(apps), std::move(signaller));
}

} // namespace halvenmoor
