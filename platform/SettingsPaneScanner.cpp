#include "platform/SettingsPaneScanner.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <unistd.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "platform/CommandLine.h"

namespace halvenmoor {

namespace {

constexpr std::array panelTable{
    SettingsPaneScanner::Panel{"datetime", SettingsPane::dateAndTime},
    SettingsPaneScanner::Panel{"kcm_clock", SettingsPane::dateAndTime},
    SettingsPaneScanner::Panel{"users", SettingsPane::usersAndGroups},
    SettingsPaneScanner::Panel{"user-accounts", SettingsPane::usersAndGroups},
    SettingsPaneScanner::Panel{"kcm_users", SettingsPane::usersAndGroups},
    SettingsPaneScanner::Panel{"kcm_autostart", SettingsPane::loginItems},
};

// A command line is at most a few pages; the panel is among its first words.
constexpr std::size_t commandLineLimit = 16384;

} // namespace

SettingsPaneScanner::SettingsPaneScanner(std::shared_ptr<const ProcessTable> table,
                                         std::shared_ptr<InstalledApps> apps, std::filesystem::path procRoot)
    : table_(std::move(table)), apps_(std::move(apps)), procRoot_(std::move(procRoot)) {}

std::span<const SettingsPaneScanner::Panel> SettingsPaneScanner::panels() {
    return panelTable;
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
    std::set<std::string, std::less<>> settingsPrograms;
    for (const auto& entry : index->entries()) {
        if (entry.bundleID == settingsBundleID) {
            for (const auto& executable : entry.executables) {
                settingsPrograms.insert(executable.string());
            }
        }
    }
    std::vector<PaneProcess> found;
    if (settingsPrograms.empty()) {
        return found;
    }
    const auto processes = table_->listWhere([&](std::string_view executable) {
        return settingsPrograms.find(executable) != settingsPrograms.end();
    });
    for (const auto& process : processes) {
        const auto arguments = commandLine(process.pid);
        // Read after the listing: the pid must still name the process listed.
        if (!arguments || !table_->isRunning(process.identity())) {
            continue;
        }
        if (const auto pane = paneOf(*arguments)) {
            found.push_back(PaneProcess{process.identity(), *pane});
        }
    }
    return found;
}

} // namespace halvenmoor
