#include "platform/AppAliases.h"

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

using Ids = std::vector<std::string>;

TEST(AppAliases, MapsDesktopIdsToIdentifiers) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"chromium.desktop", "org.chromium.Chromium"},
        {"google-chrome.desktop", "com.google.Chrome"},
        {"firefox.desktop", "org.mozilla.firefox"},
        {"firefox-esr.desktop", "org.mozilla.firefox"},
        {"brave-browser.desktop", "com.brave.Browser"},
        {"microsoft-edge.desktop", "com.microsoft.edgemac"},
        {"vivaldi-stable.desktop", "com.vivaldi.Vivaldi"},
        {"opera.desktop", "com.operasoftware.Opera"},
        {"org.gnome.SystemMonitor.desktop", "com.apple.ActivityMonitor"},
        {"gnome-system-monitor.desktop", "com.apple.ActivityMonitor"},
        {"org.kde.plasma-systemmonitor.desktop", "com.apple.ActivityMonitor"},
        {"ksysguard.desktop", "com.apple.ActivityMonitor"},
        {"gnome-control-center.desktop", "com.apple.systempreferences"},
        {"org.gnome.Settings.desktop", "com.apple.systempreferences"},
        {"systemsettings.desktop", "com.apple.systempreferences"},
        {"org.mozilla.firefox.desktop", "org.mozilla.firefox"}, // a Flatpak id already is the identifier
        {"kde-konsole.desktop", "kde-konsole"},
        {"Chromium.desktop", "Chromium"}, // ids are compared exactly
        {"noSuffix", "noSuffix"},
    };
    for (const auto& [desktopID, bundleID] : cases) {
        EXPECT_EQ(AppAliases::bundleID(desktopID), bundleID) << desktopID;
    }
}

TEST(AppAliases, MapsIdentifiersBackToEveryDesktopId) {
    EXPECT_EQ(AppAliases::desktopIDs("org.mozilla.firefox"),
              (Ids{"firefox.desktop", "firefox-esr.desktop", "org.mozilla.firefox.desktop"}));
    EXPECT_EQ(AppAliases::desktopIDs("org.gnome.Maps"), (Ids{"org.gnome.Maps.desktop"}));
    EXPECT_EQ(AppAliases::desktopIDs(""), Ids{});
    // The table read both ways agrees with itself.
    for (const auto& alias : AppAliases::aliases()) {
        EXPECT_EQ(AppAliases::bundleID(alias.desktopID), alias.bundleID);
        const auto back = AppAliases::desktopIDs(alias.bundleID);
        EXPECT_NE(std::find(back.begin(), back.end(), alias.desktopID), back.end()) << alias.desktopID;
    }
    for (const auto& launched : AppAliases::launchedPrograms()) {
        EXPECT_NE(AppAliases::bundleID(launched.desktopID) + ".desktop", launched.desktopID)
            << "not an alias";
    }
}

} // namespace
} // namespace halvenmoor
