#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "HalvenmoorCore/support/Hashing.h"
#include "platform/InstalledApps.h"
#include "platform/Workspace.h"

namespace halvenmoor {

// An app the user can put into a block.
struct InstalledApp {
    std::string bundleID; // also its identity in lists
    std::string name;     // as shown to the user
    std::string path;     // where it is installed: its desktop entry file
    // Whether its processes can be told when it runs (DesktopEntry::recognised).
    bool recognised = true;

    bool operator==(const InstalledApp&) const = default;
};

// The apps that can be put into a block: the installed apps the user picks
// from menus, then the user's running apps not among them, without the apps
// the daemon never closes, sorted by name. Lives on the main thread.
class InstalledAppsProvider : public QObject {
    Q_OBJECT
  public:
    // The user's installed apps and running apps.
    explicit InstalledAppsProvider(QObject* parent = nullptr);
    InstalledAppsProvider(std::shared_ptr<InstalledApps> installed, std::shared_ptr<Workspace> workspace,
                          QObject* parent = nullptr);

    // The apps found by the last refresh; empty before the first.
    const std::vector<InstalledApp>& apps() const { return apps_; }

    // Builds the list anew; appsChanged follows only when it differs.
    void refresh();

  signals:
    void appsChanged();

  private:
    std::shared_ptr<InstalledApps> installed_;
    std::shared_ptr<Workspace> workspace_;
    std::vector<InstalledApp> apps_;
};

} // namespace halvenmoor

template <> struct std::hash<halvenmoor::InstalledApp> {
    std::size_t operator()(const halvenmoor::InstalledApp& app) const noexcept {
        std::size_t seed = std::hash<std::string>{}(app.bundleID);
        for (const auto* text : {&app.name, &app.path}) {
            seed = halvenmoor::hashCombine(seed, std::hash<std::string>{}(*text));
        }
        return seed;
    }
};
