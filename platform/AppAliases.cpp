#include "platform/AppAliases.h"

#include <algorithm>
#include <array>

namespace halvenmoor {

namespace {

constexpr std::string_view desktopSuffix = ".desktop";

constexpr std::array aliasTable{
    AppAliases::Alias{"chromium.desktop", "org.chromium.Chromium"},
    AppAliases::Alias{"chromium-browser.desktop", "org.chromium.Chromium"},
    AppAliases::Alias{"google-chrome.desktop", "com.google.Chrome"},
    AppAliases::Alias{"firefox.desktop", "org.mozilla.firefox"},
    AppAliases::Alias{"firefox-esr.desktop", "org.mozilla.firefox"},
    AppAliases::Alias{"brave-browser.desktop", "com.brave.Browser"},
    AppAliases::Alias{"microsoft-edge.desktop", "com.microsoft.edgemac"},
    AppAliases::Alias{"vivaldi.desktop", "com.vivaldi.Vivaldi"},
    AppAliases::Alias{"vivaldi-stable.desktop", "com.vivaldi.Vivaldi"},
    AppAliases::Alias{"opera.desktop", "com.operasoftware.Opera"},
    AppAliases::Alias{"org.gnome.SystemMonitor.desktop", "com.apple.ActivityMonitor"},
    AppAliases::Alias{"gnome-system-monitor.desktop", "com.apple.ActivityMonitor"},
    AppAliases::Alias{"org.kde.plasma-systemmonitor.desktop", "com.apple.ActivityMonitor"},
    AppAliases::Alias{"org.kde.ksysguard.desktop", "com.apple.ActivityMonitor"},
    AppAliases::Alias{"ksysguard.desktop", "com.apple.ActivityMonitor"},
    AppAliases::Alias{"gnome-control-center.desktop", "com.apple.systempreferences"},
    AppAliases::Alias{"org.gnome.Settings.desktop", "com.apple.systempreferences"},
    AppAliases::Alias{"systemsettings.desktop", "com.apple.systempreferences"},
};

// The browsers' own packages start them through shell scripts that exec the
// real program from a fixed place.
constexpr std::array launchedTable{
    AppAliases::LaunchedProgram{"chromium.desktop", "/usr/lib/chromium/chromium"},
    AppAliases::LaunchedProgram{"google-chrome.desktop", "/opt/google/chrome/chrome"},
    AppAliases::LaunchedProgram{"brave-browser.desktop", "/opt/brave.com/brave/brave"},
    AppAliases::LaunchedProgram{"microsoft-edge.desktop", "/opt/microsoft/msedge/msedge"},
    AppAliases::LaunchedProgram{"vivaldi-stable.desktop", "/opt/vivaldi/vivaldi-bin"},
    AppAliases::LaunchedProgram{"firefox.desktop", "/usr/lib/firefox/firefox"},
};

} // namespace

std::span<const AppAliases::Alias> AppAliases::aliases() {
    return aliasTable;
}

std::span<const AppAliases::LaunchedProgram> AppAliases::launchedPrograms() {
    return launchedTable;
}

std::string AppAliases::bundleID(std::string_view desktopID) {
    for (const auto& alias : aliasTable) {
        if (alias.desktopID == desktopID) {
            return std::string(alias.bundleID);
        }
    }
    if (desktopID.size() > desktopSuffix.size() &&
        desktopID.substr(desktopID.size() - desktopSuffix.size()) == desktopSuffix) {
        desktopID.remove_suffix(desktopSuffix.size());
    }
    return std::string(desktopID);
}

std::vector<std::string> AppAliases::desktopIDs(std::string_view bundleID) {
    std::vector<std::string> ids;
    for (const auto& alias : aliasTable) {
        if (alias.bundleID == bundleID) {
            ids.emplace_back(alias.desktopID);
        }
    }
    std::string own = std::string(bundleID) + std::string(desktopSuffix);
    if (!bundleID.empty() && std::find(ids.begin(), ids.end(), own) == ids.end()) {
        ids.push_back(std::move(own));
    }
    return ids;
}

std::vector<std::string_view> AppAliases::launchedExecutables(std::string_view desktopID) {
    std::vector<std::string_view> programs;
    for (const auto& launched : launchedTable) {
        if (launched.desktopID == desktopID) {
            programs.push_back(launched.executable);
        }
    }
    return programs;
}

} // namespace halvenmoor
