#include "platform/SelectedAppsWorkspace.h"

#include <csignal>

#include "platform/CurrentUser.h"
#include "platform/LinuxWorkspace.h"

namespace halvenmoor {

SelectedAppsWorkspace::SelectedAppsWorkspace(std::set<std::string> bundleIDs,
                                             std::shared_ptr<const ProcessTable> processes,
                                             std::shared_ptr<InstalledApps> apps,
                                             std::shared_ptr<ProcessSignaller> signaller)
    : SelectedAppsWorkspace(std::move(bundleIDs), std::move(processes), std::move(apps), std::move(signaller),
                            currentUserID()) {}

SelectedAppsWorkspace::SelectedAppsWorkspace(std::set<std::string> bundleIDs,
                                             std::shared_ptr<const ProcessTable> processes,
                                             std::shared_ptr<InstalledApps> apps,
                                             std::shared_ptr<ProcessSignaller> signaller, std::uint32_t user)
    : bundleIDs_(std::move(bundleIDs)), processes_(std::move(processes)), apps_(std::move(apps)),
      signaller_(std::move(signaller)), user_(user) {}

std::vector<WorkspaceApp> SelectedAppsWorkspace::runningApps() {
    const auto index = apps_->index();
    std::set<std::string, std::less<>> programs;
    for (const auto& entry : index->entries()) {
        if (bundleIDs_.count(entry.bundleID) != 0) {
            for (const auto& executable : entry.executables) {
                programs.insert(executable.string());
            }
        }
    }
    std::vector<WorkspaceApp> running;
    if (programs.empty()) {
        return running;
    }
    const auto processes = processes_->listWhere(
        [&programs](std::string_view executable) { return programs.find(executable) != programs.end(); });
    for (const auto& process : processes) {
        if (process.uid != user_) {
            continue;
        }
        addAppsOf(
            process, *index, [this](const std::string& bundleID) { return bundleIDs_.count(bundleID) != 0; },
            running);
    }
    return running;
}

bool SelectedAppsWorkspace::terminate(const WorkspaceApp& app) {
    return signaller_->signal(app.process.identity(), SIGTERM);
}

bool SelectedAppsWorkspace::forceTerminate(const WorkspaceApp& app) {
    return signaller_->signal(app.process.identity(), SIGKILL);
}

} // namespace halvenmoor
