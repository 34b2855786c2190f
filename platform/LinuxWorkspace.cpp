#include "platform/LinuxWorkspace.h"

#include <csignal>

#include "platform/CurrentUser.h"

namespace halvenmoor {

LinuxWorkspace::LinuxWorkspace(const ProcessTable& processes, InstalledApps& apps,
                               ProcessSignaller& signaller)
    : LinuxWorkspace(processes, apps, signaller, currentUserID()) {}

LinuxWorkspace::LinuxWorkspace(const ProcessTable& processes, InstalledApps& apps,
                               ProcessSignaller& signaller, std::uint32_t user)
    : processes_(processes), apps_(apps), signaller_(signaller), user_(user) {}

std::vector<WorkspaceApp> LinuxWorkspace::runningApps() {
    const auto index = apps_.index();
    std::vector<WorkspaceApp> running;
    const auto processes =
        processes_.listWhere([&](std::string_view executable) { return index->isAppExecutable(executable); });
    for (const auto& process : processes) {
        if (process.uid != user_) {
            continue;
        }
        const std::size_t first = running.size();
        for (const DesktopEntry* entry : index->entriesRunning(process.executable)) {
            // Two entries can give one identifier (firefox and firefox-esr); the app runs once.
            bool known = false;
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

bool LinuxWorkspace::terminate(const WorkspaceApp& app) {
    return signaller_.signal(app.process.identity(), SIGTERM);
}

bool LinuxWorkspace::forceTerminate(const WorkspaceApp& app) {
    return signaller_.signal(app.process.identity(), SIGKILL);
}

} // namespace halvenmoor
