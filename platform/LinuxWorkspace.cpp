#include "platform/LinuxWorkspace.h"

#include <algorithm>
#include <csignal>

#include "platform/CurrentUser.h"

namespace halvenmoor {

void addAppsOf(const ProcessInfo& process, const DesktopAppIndex& index,
               const std::function<bool(const std::string& bundleID)>& wanted,
               std::vector<WorkspaceApp>& running) {
    const std::size_t first = running.size();
    for (const DesktopEntry* entry : index.entriesRunning(process.executable)) {
        if (wanted && !wanted(entry->bundleID)) {
            continue;
        }
        const bool known =
            std::any_of(running.begin() + static_cast<std::ptrdiff_t>(first), running.end(),
                        [&](const WorkspaceApp& app) { return app.bundleID == entry->bundleID; });
        if (!known) {
            running.push_back(
                {entry->bundleID, entry->name, entry->desktopID, entry->file, process, !entry->noDisplay});
        }
    }
}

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
        addAppsOf(process, *index, {}, running);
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
