#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/InstalledApps.h"
#include "platform/ProcessTable.h"

namespace halvenmoor {

// The settings panels that could undo a lock.
enum class SettingsPane { loginItems, dateAndTime, usersAndGroups };

// A process of the desktop's settings app that shows one of those panels.
struct PaneProcess {
    ProcessIdentity process;
    SettingsPane pane = SettingsPane::loginItems;

    bool operator==(const PaneProcess&) const = default;
};

// Finds the processes that show a guarded settings panel.
class PaneScanner {
  public:
    virtual ~PaneScanner() = default;
    virtual std::vector<PaneProcess> paneProcesses() = 0;
};

// The settings apps of Linux desktops show every panel inside one process, and
// nothing outside tells which panel is on screen. What can be seen is the
// panel the app was opened on: its command line ("gnome-control-center
// datetime", "systemsettings kcm_users"), which is how the desktop's own
// shortcuts open a panel. So a pane process is a process of the settings app
// ("com.apple.systempreferences" among the installed apps) whose command line
// names a guarded panel. A panel reached by clicking inside an already open
// settings window can't be seen.
class SettingsPaneScanner final : public PaneScanner {
  public:
    static constexpr std::string_view settingsBundleID = "com.apple.systempreferences";

    struct Panel {
        std::string_view name; // as the command line gives it
        SettingsPane pane;
    };

    SettingsPaneScanner(std::shared_ptr<const ProcessTable> table, std::shared_ptr<InstalledApps> apps,
                        std::filesystem::path procRoot = "/proc");

    std::vector<PaneProcess> paneProcesses() override;

    // The panel names of GNOME Settings and KDE System Settings.
    static std::span<const Panel> panels();

    // The panel that a command line (its arguments, the program first) opens,
    // if it is a guarded one.
    static std::optional<SettingsPane> paneOf(const std::vector<std::string>& arguments);

  private:
    std::optional<std::vector<std::string>> commandLine(std::int32_t pid) const;

    std::shared_ptr<const ProcessTable> table_;
    std::shared_ptr<InstalledApps> apps_;
    std::filesystem::path procRoot_;
};

} // namespace halvenmoor
