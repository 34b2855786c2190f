#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/InstalledApps.h"
#include "platform/ProcessTable.h"

namespace halvenmoor {

// The settings panels that could undo a lock.
enum class SettingsPane { loginItems, dateAndTime, usersAndGroups };

// A process that shows the desktop's settings: a process of one of its
// settings apps.
struct PaneProcess {
    ProcessIdentity process;
    // The guarded panel its command line opened, if it names one. What it
    // shows now can't be read: the panel may have been changed since.
    std::optional<SettingsPane> pane;

    bool operator==(const PaneProcess&) const = default;
};

// Finds the processes that show the desktop's settings.
class PaneScanner {
  public:
    virtual ~PaneScanner() = default;
    virtual std::vector<PaneProcess> paneProcesses() = 0;
};

// The settings apps of Linux desktops show every panel inside one window of
// one process, and nothing outside it tells which panel is on screen: one
// opened on Wi-Fi is a click away from Date & Time, Users and the startup
// applications. So every process of the user that runs a settings app counts,
// whatever it shows: a process whose program is known by its file name as a
// desktop's settings app ("gnome-control-center", "systemsettings",
// "xfce4-settings-manager", ...; one written in Python by its script's name),
// or is the program of an installed entry carrying the settings identifier
// ("com.apple.systempreferences").
class SettingsPaneScanner final : public PaneScanner {
  public:
    static constexpr std::string_view settingsBundleID = "com.apple.systempreferences";

    struct Panel {
        std::string_view name; // as the command line gives it
        SettingsPane pane;
    };

    SettingsPaneScanner(std::shared_ptr<const ProcessTable> table, std::shared_ptr<InstalledApps> apps,
                        std::filesystem::path procRoot = "/proc");
    SettingsPaneScanner(std::shared_ptr<const ProcessTable> table, std::shared_ptr<InstalledApps> apps,
                        std::filesystem::path procRoot, std::uint32_t user);

    std::vector<PaneProcess> paneProcesses() override;

    // Whether a process that runs `executable` with these arguments (the
    // program first) runs a settings app known by its file name: one of the
    // desktops' settings apps, or a tool of theirs that opens on a guarded
    // panel by itself; a Python interpreter is known by the script it runs.
    static bool runsSettingsProgram(std::string_view executable, const std::vector<std::string>& arguments);

    // The panel that a command line (its arguments, the program first) opens,
    // if it is a guarded one.
    static std::optional<SettingsPane> paneOf(const std::vector<std::string>& arguments);

  private:
    std::optional<std::vector<std::string>> commandLine(std::int32_t pid) const;

    std::shared_ptr<const ProcessTable> table_;
    std::shared_ptr<InstalledApps> apps_;
    std::filesystem::path procRoot_;
    std::uint32_t user_;
};

} // namespace halvenmoor
