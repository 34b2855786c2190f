#include "Halvenmoor/enforcement/InstalledAppsProvider.h"

#include <algorithm>
#include <map>

#include <QCollator>
#include <QString>

#include "daemon/Daemon.h"
#include "platform/LinuxProcessSignaller.h"
#include "platform/ProcProcessTable.h"
#include "platform/SystemWorkspace.h"
#include "platform/XdgInstalledApps.h"

namespace halvenmoor {

InstalledAppsProvider::InstalledAppsProvider(QObject* parent)
    : InstalledAppsProvider(nullptr, nullptr, parent) {
    auto installed = std::make_shared<XdgInstalledApps>();
    installed_ = installed;
    workspace_ =
        makeSystemWorkspace(ProcProcessTable::shared(), installed, std::make_shared<LinuxProcessSignaller>());
}

InstalledAppsProvider::InstalledAppsProvider(std::shared_ptr<InstalledApps> installed,
                                             std::shared_ptr<Workspace> workspace, QObject* parent)
    : QObject(parent), installed_(std::move(installed)), workspace_(std::move(workspace)) {}

void InstalledAppsProvider::refresh() {
    std::map<std::string, InstalledApp> found;
    // The entries come in search order, the user's own folder first, and
    // only the first entry of an id is in force; of two entries that give
    // one identifier (two names of one browser), the first wins as well.
    for (const auto& entry : installed_->index()->entries()) {
        if (entry.noDisplay || !Daemon::canClose(entry.bundleID) || found.count(entry.bundleID) != 0) {
            continue;
        }
        found.emplace(entry.bundleID,
                      InstalledApp{entry.bundleID, entry.name, entry.file.string(), entry.recognised});
    }
    for (const auto& app : workspace_->runningApps()) {
        if (!app.regular || app.bundleID.empty() || !Daemon::canClose(app.bundleID) ||
            found.count(app.bundleID) != 0 || app.desktopFile.empty()) {
            continue;
        }
        found.emplace(app.bundleID, InstalledApp{app.bundleID, app.name.empty() ? app.bundleID : app.name,
                                                 app.desktopFile.string()});
    }

    std::vector<InstalledApp> apps;
    apps.reserve(found.size());
    for (auto& [id, app] : found) {
        apps.push_back(std::move(app));
    }
    QCollator collator; // the user's locale
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(apps.begin(), apps.end(), [&](const InstalledApp& a, const InstalledApp& b) {
        return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
    });
    if (apps != apps_) {
        apps_ = std::move(apps);
        emit appsChanged();
    }
}

} // namespace halvenmoor
