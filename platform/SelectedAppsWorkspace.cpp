#include "platform/SelectedAppsWorkspace.h"

#include <csignal>

#include "platform/CurrentUser.h"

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
        const std::size_t first = running.size();
        for (const DesktopEntry* entry : index->entriesRunning(process.executable)) {
            if (bundleIDs_.count(entry->bundleID) == 0) {
                continue;
            }
            bool known = false; // two entries of one app: the app runs once
            for (std::size_t i = first; i < running.size(); ++i) {
                known = known || running[i].bundleID == entry->bundleID;
            }
            if (!known) {
                running.push_back({entry->bundleID, entry->name, entry->desktopID, entry->file, process,
                                   !entry->noDisplay});
            }
        }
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
