#include "platform/SettingsPaneScanner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <unistd.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "platform/CommandLine.h"
#include "platform/CurrentUser.h"

namespace halvenmoor {

namespace {

constexpr std::array panelTable{
    SettingsPaneScanner::Panel{"datetime", SettingsPane::dateAndTime},
    SettingsPaneScanner::Panel{"kcm_clock", SettingsPane::dateAndTime},
    SettingsPaneScanner::Panel{"users", SettingsPane::usersAndGroups},
    SettingsPaneScanner::Panel{"user-accounts", SettingsPane::usersAndGroups},
    SettingsPaneScanner::Panel{"kcm_users", SettingsPane::usersAndGroups},
    SettingsPaneScanner::Panel{"kcm_autostart", SettingsPane::loginItems},
    SettingsPaneScanner::Panel{"startup", SettingsPane::loginItems},
};

// The file names of the desktops' settings apps, and of their tools that open
// on one of the guarded panels by themselves.
constexpr std::array<std::string_view, 22> programTable{
    // GNOME, and the tool that holds its startup applications
    "gnome-control-center",
    "gnome-tweaks",
    // KDE Plasma, and its windows of one settings module ("kcmshell5 kcm_clock")
    "systemsettings",
    "systemsettings5",
    "kcmshell5",
    "kcmshell6",
    // Xfce, and its session and startup settings
    "xfce4-settings-manager",
    "xfce4-session-settings",
    // MATE
    "mate-control-center",
    "mate-session-properties",
    "mate-time-admin",
    // Cinnamon (in Python)
    "cinnamon-settings",
    // LXQt
    "lxqt-config",
    "lxqt-config-session",
    "lxqt-admin-time",
    "lxqt-admin-user",
    // Budgie, Unity, elementary, Deepin
    "budgie-control-center",
    "unity-control-center",
    "io.elementary.switchboard",
    "dde-control-center",
    // the old administration tools of GNOME
    "users-admin",
    "time-admin",
};

bool isSettingsProgram(std::string_view name) {
    return std::find(programTable.begin(), programTable.end(), name) != programTable.end();
}

// A program in Python runs as the interpreter ("python3", "python3.11").
bool isInterpreter(std::string_view executable) {
    return programFileName(executable).starts_with("python");
}

// The name a script goes by: its file name without ".py".
std::string_view scriptName(std::string_view path) {
    std::string_view name = programFileName(path);
    if (name.ends_with(".py")) {
        name.remove_suffix(3);
    }
    return name;
}

// The script a Python command line runs: its first argument that is no
// option, unless an option says that code or a module runs instead.
std::optional<std::string_view> scriptOf(const std::vector<std::string>& arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "-" || argument == "--") {
            if (argument == "--" && i + 1 < arguments.size()) {
                return arguments[i + 1];
            }
            return std::nullopt;
        }
        if (!argument.starts_with('-')) {
            return argument;
        }
        if (argument.starts_with("--")) {
            continue;
        }
        // A cluster of one-letter options: "-c" and "-m" take the rest as
        // code or a module, "-W" and "-X" take the rest or the next word.
        for (std::size_t letter = 1; letter < argument.size(); ++letter) {
            const char option = argument[letter];
            if (option == 'c' || option == 'm') {
                return std::nullopt;
            }
            if (option == 'W' || option == 'X') {
                i += letter + 1 == argument.size() ? 1 : 0;
                break;
            }
        }
    }
    return std::nullopt;
}

// A command line is at most a few pages; the panel is among its first words.
constexpr std::size_t commandLineLimit = 16384;

} // namespace

SettingsPaneScanner::SettingsPaneScanner(std::shared_ptr<const ProcessTable> table,
                                         std::shared_ptr<InstalledApps> apps, std::filesystem::path procRoot)
    : SettingsPaneScanner(std::move(table), std::move(apps), std::move(procRoot), currentUserID()) {}

SettingsPaneScanner::SettingsPaneScanner(std::shared_ptr<const ProcessTable> table,
                                         std::shared_ptr<InstalledApps> apps, std::filesystem::path procRoot,
                                         std::uint32_t user)
    : table_(std::move(table)), apps_(std::move(apps)), procRoot_(std::move(procRoot)), user_(user) {}

bool SettingsPaneScanner::runsSettingsProgram(std::string_view executable,
                                              const std::vector<std::string>& arguments) {
    if (isSettingsProgram(programFileName(executable))) {
        return true;
    }
    if (!isInterpreter(executable)) {
        return false;
    }
    // A script that renamed its process shows its name in place of the
    // interpreter's.
    if (!arguments.empty() && isSettingsProgram(scriptName(arguments[0]))) {
        return true;
    }
    const auto script = scriptOf(arguments);
    return script && isSettingsProgram(scriptName(*script));
}

std::optional<SettingsPane> SettingsPaneScanner::paneOf(const std::vector<std::string>& arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        for (const auto& panel : panelTable) {
            if (arguments[i] == panel.name) {
                return panel.pane;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> SettingsPaneScanner::commandLine(std::int32_t pid) const {
    const auto path = procRoot_ / std::to_string(pid) / "cmdline";
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return std::nullopt;
    }
    // Only the start matters (the program and its panel), so a longer
    // command line is cut rather than refused.
    std::string text(commandLineLimit, '\0');
    std::size_t used = 0;
    while (used < text.size()) {
        const ssize_t count =
            retryOnInterrupt([&] { return ::read(fd.get(), text.data() + used, text.size() - used); });
        if (count <= 0) {
            break;
        }
        used += static_cast<std::size_t>(count);
    }
    text.resize(used);
    return splitCommandLine(text);
}

std::vector<PaneProcess> SettingsPaneScanner::paneProcesses() {
    const auto index = apps_->index();
    std::set<std::string, std::less<>> installedPrograms;
    for (const auto& entry : index->entries()) {
        if (entry.bundleID == settingsBundleID) {
            for (const auto& executable : entry.executables) {
                installedPrograms.insert(executable.string());
            }
        }
    }
    const auto installed = [&installedPrograms](std::string_view executable) {
        return installedPrograms.find(executable) != installedPrograms.end();
    };
    // Only these processes are read past their program's path.
    const auto processes = table_->listWhere([&](std::string_view executable) {
        return installed(executable) || isSettingsProgram(programFileName(executable)) ||
               isInterpreter(executable);
    });
    std::vector<PaneProcess> found;
    for (const auto& process : processes) {
        if (process.uid != user_) {
            continue;
        }
        const auto arguments = commandLine(process.pid);
        // Read after the listing: the pid must still name the process listed.
        if (!arguments || !table_->isRunning(process.identity())) {
            continue;
        }
        if (installed(process.executable) || runsSettingsProgram(process.executable, *arguments)) {
            found.push_back(PaneProcess{process.identity(), paneOf(*arguments)});
        }
    }
    return found;
}

} // namespace halvenmoor
