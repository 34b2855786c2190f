#include "Halvenmoor/enforcement/InstalledAppsProvider.h"

#include "platform/XdgInstalledApps.h"
#include "tests/Halvenmoor/enforcement/EnforcementTestSupport.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/FakeWorkspace.h"

namespace halvenmoor {
namespace {

WorkspaceApp runningApp(std::string bundleID, std::string name, std::filesystem::path file,
                        bool regular = true) {
    WorkspaceApp app;
    app.bundleID = std::move(bundleID);
    app.name = std::move(name);
    app.desktopFile = std::move(file);
    app.regular = regular;
    return app;
}

// Desktop entries in a user folder and a system folder, as the XDG rules
// read them.
class InstalledAppsProviderTest : public ::testing::Test {
  protected:
    std::filesystem::path entry(const std::string& folder, const std::string& id, const std::string& name,
                                const std::string& extra = "") {
        return files.write(folder + "/applications/" + id + ".desktop",
                           "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true\n" + extra);
    }

    std::vector<std::string> names() {
        std::vector<std::string> result;
        for (const auto& app : provider.apps()) {
            result.push_back(app.name);
        }
        return result;
    }

    testing::TempFolder files;
    std::shared_ptr<XdgInstalledApps> installed = std::make_shared<XdgInstalledApps>(
        std::vector<std::filesystem::path>{files / "user/applications", files / "system/applications"},
        "/bin");
    std::shared_ptr<testing::FakeWorkspace> workspace = std::make_shared<testing::FakeWorkspace>();
    InstalledAppsProvider provider{installed, workspace};
};

TEST_F(InstalledAppsProviderTest, TheUsersOwnCopyWins) {
    entry("system", "org.example.Editor", "Editor");
    const auto mine = entry("user", "org.example.Editor", "My Editor");
    provider.refresh();
    ASSERT_EQ(provider.apps().size(), 1u);
    EXPECT_EQ(provider.apps()[0], (InstalledApp{"org.example.Editor", "My Editor", mine.string()}));
}

TEST_F(InstalledAppsProviderTest, SortsByNameWithoutRegardToCase) {
    entry("system", "c", "cherry");
    entry("system", "a", "apple");
    entry("user", "b", "Banana");
    provider.refresh();
    EXPECT_EQ(names(), (std::vector<std::string>{"apple", "Banana", "cherry"}));
}

TEST_F(InstalledAppsProviderTest, LeavesOutHiddenEntriesAndAppsThatAreNeverClosed) {
    entry("system", "org.example.Helper", "Helper", "NoDisplay=true\n");
    entry("system", "com.apple.finder", "Files");
    entry("system", "gnome-control-center", "Settings"); // the settings app
    entry("system", "org.example.Maps", "Maps");
    workspace->setApps({runningApp("com.apple.dock", "Dock", "/opt/dock.desktop")});
    provider.refresh();
    EXPECT_EQ(names(), std::vector<std::string>{"Maps"});
}

TEST_F(InstalledAppsProviderTest, AddsRunningAppsThatAreNotInstalledHere) {
    const auto maps = entry("system", "org.example.Maps", "Maps");
    workspace->setApps({
        runningApp("org.example.Maps", "Other Maps", "/elsewhere/maps.desktop"),
        runningApp("org.example.Portable", "Portable", "/home/someone/Downloads/portable.desktop"),
        runningApp("org.example.Tray", "Tray", "/opt/tray.desktop", /*regular=*/false),
        runningApp("org.example.Nameless", "", "/opt/nameless.desktop"),
        runningApp("org.example.Nowhere", "Nowhere", ""),
    });
    provider.refresh();
    ASSERT_EQ(provider.apps().size(), 3u);
    EXPECT_EQ(provider.apps()[0], (InstalledApp{"org.example.Maps", "Maps", maps.string()}));
    EXPECT_EQ(provider.apps()[1].name, "org.example.Nameless");
    EXPECT_EQ(provider.apps()[2],
              (InstalledApp{"org.example.Portable", "Portable", "/home/someone/Downloads/portable.desktop"}));
}

TEST_F(InstalledAppsProviderTest, ARefreshThatFindsTheSameAppsTellsNoOne) {
    entry("system", "org.example.Maps", "Maps");
    int changes = 0;
    QObject::connect(&provider, &InstalledAppsProvider::appsChanged, [&changes] { ++changes; });
    provider.refresh();
    provider.refresh();
    EXPECT_EQ(changes, 1);
    entry("user", "org.example.Notes", "Notes");
    provider.refresh();
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace halvenmoor
