// The process scanner, its identifier cache and the settings panel scan, over
// real processes of fake apps: copies of sleep (or of this test program) with
// desktop entries in a temporary folder.

#include <csignal>

#include "platform/BundleIDCache.h"
#include "platform/CommandLine.h"
#include "platform/LibprocScanner.h"
#include "platform/LinuxProcessSignaller.h"
#include "platform/ProcProcessTable.h"
#include "platform/SettingsPaneScanner.h"
#include "platform/XdgInstalledApps.h"
#include "tests/Halvenmoor/enforcement/EnforcementTestSupport.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/ChildModes.h"

namespace halvenmoor {
namespace {

using testing::Child;
using testing::TempFolder;

DesktopEntry entryFor(std::string bundleID, std::vector<std::filesystem::path> executables) {
    DesktopEntry entry;
    entry.desktopID = bundleID + ".desktop";
    entry.bundleID = std::move(bundleID);
    entry.name = entry.bundleID;
    entry.executables = std::move(executables);
    return entry;
}

// Installed apps that change only when a test says so.
class SwitchableApps final : public InstalledApps {
  public:
    std::shared_ptr<const DesktopAppIndex> index() override { return current; }
    std::shared_ptr<const DesktopAppIndex> current = std::make_shared<DesktopAppIndex>();
};

TEST(BundleIDCacheTest, RemembersEveryPathAndEmptiesItselfPastTheLimit) {
    auto apps = std::make_shared<SwitchableApps>();
    apps->current =
        std::make_shared<DesktopAppIndex>(std::vector{entryFor("org.example.App", {"/opt/app/app"})});
    BundleIDCache cache(apps);
    cache.refresh();
    EXPECT_EQ(cache.bundleIDs("/opt/app/app"), std::vector<std::string>{"org.example.App"});
    EXPECT_TRUE(cache.bundleIDs("/usr/bin/none").empty());
    EXPECT_EQ(cache.size(), 2u); // a path of no app is remembered too

    for (int i = 2; i < 2000; ++i) {
        cache.bundleIDs("/usr/bin/p" + std::to_string(i));
    }
    EXPECT_EQ(cache.size(), 2000u);
    cache.bundleIDs("/usr/bin/one-more");
    EXPECT_EQ(cache.size(), 2001u);
    cache.bundleIDs("/usr/bin/past-the-limit");
    EXPECT_EQ(cache.size(), 1u);
}

TEST(BundleIDCacheTest, ForgetsEverythingWhenTheInstalledAppsChange) {
    auto apps = std::make_shared<SwitchableApps>();
    BundleIDCache cache(apps);
    cache.refresh();
    EXPECT_TRUE(cache.bundleIDs("/opt/new/new").empty());
    cache.refresh(); // nothing changed: still remembered
    EXPECT_EQ(cache.size(), 1u);

    apps->current =
        std::make_shared<DesktopAppIndex>(std::vector{entryFor("org.example.New", {"/opt/new/new"})});
    cache.refresh();
    EXPECT_EQ(cache.bundleIDs("/opt/new/new"), std::vector<std::string>{"org.example.New"});
}

class LibprocScannerTest : public ::testing::Test {
  protected:
    LibprocScannerTest() {
        program = folder.copyProgram(testing::sleepProgram(), "bin/halvenmoor-scanned");
        folder.write("applications/org.example.Scanned.desktop",
                     "[Desktop Entry]\nType=Application\nName=Scanned\nExec=" + program.string() + "\n");
        folder.write("applications/org.example.Suite.desktop",
                     "[Desktop Entry]\nType=Application\nName=Suite\nExec=halvenmoor-scanned --suite\n");
    }

    std::vector<RunningApp> scanOf(const Child& child) {
        auto running = scanner.scan();
        std::erase_if(running, [&](const RunningApp& app) { return app.pid != child.pid(); });
        return running;
    }

    TempFolder folder;
    std::filesystem::path program;
    LibprocScanner scanner{
        std::make_shared<ProcProcessTable>(), std::make_shared<LinuxProcessSignaller>(),
        std::make_shared<BundleIDCache>(std::make_shared<XdgInstalledApps>(
            std::vector<std::filesystem::path>{folder / "applications"}, (folder / "bin").string()))};
};

TEST_F(LibprocScannerTest, ListsOneRecordForEachAppAProcessBelongsTo) {
    Child child(program, {"30"});
    const auto running = scanOf(child);
    const auto uid = static_cast<std::uint32_t>(::getuid());
    EXPECT_EQ(running, (std::vector<RunningApp>{{child.pid(), "org.example.Scanned", uid},
                                                {child.pid(), "org.example.Suite", uid}}));
    EXPECT_EQ(scanOf(child), running); // the second scan is the same
    EXPECT_EQ(scanner.uid(child.pid()), uid);
}

TEST_F(LibprocScannerTest, TerminatingAsksFirstAndForcesTwoSecondsLater) {
    Child polite(program, {"30"});
    Child stubborn(program, {"30"}, /*blockTerm=*/true);
    const auto asked = std::chrono::steady_clock::now();
    scanner.terminate(polite.pid());
    scanner.terminate(stubborn.pid());
    EXPECT_EQ(polite.waitForSignal(), SIGTERM);
    EXPECT_EQ(stubborn.waitForSignal(), SIGKILL);
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1900));
}

TEST_F(LibprocScannerTest, AProcessThatIsGoneGetsNothing) {
    Child child(program, {"30"});
    const pid_t pid = child.pid();
    ::kill(pid, SIGKILL);
    child.waitForSignal();
    EXPECT_FALSE(scanner.startTime(pid));
    EXPECT_FALSE(scanner.uid(pid));
    scanner.terminate(pid); // sends nothing, fails nothing
}

TEST(SettingsPaneScannerTest, ReadsThePanelFromTheCommandLine) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<SettingsPane> pane;
    };
    const Case cases[] = {
        {{"gnome-control-center", "datetime"}, SettingsPane::dateAndTime},
        {{"gnome-control-center", "--verbose", "users"}, SettingsPane::usersAndGroups},
        {{"systemsettings", "kcm_autostart"}, SettingsPane::loginItems},
        {{"systemsettings", "kcm_clock"}, SettingsPane::dateAndTime},
        {{"gnome-control-center", "wifi"}, std::nullopt},
        {{"gnome-control-center"}, std::nullopt},
        {{"datetime"}, std::nullopt}, // the program's own name is no panel
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsPaneScanner::paneOf(c.arguments), c.pane) << c.arguments.back();
    }
    EXPECT_EQ(splitCommandLine(std::string_view("a\0b c\0\0d\0", 9)),
              (std::vector<std::string>{"a", "b c", "", "d"}));
}

TEST(SettingsPaneScannerTest, FindsTheSettingsAppsProcessesThatShowAGuardedPanel) {
    // This program stands for the settings app; its child is opened on a panel.
    TempFolder folder;
    folder.write("applications/gnome-control-center.desktop",
                 "[Desktop Entry]\nType=Application\nName=Settings\nExec=" + testing::testProgram() + "\n");
    Child onPanel(testing::testProgram(), {"--idle", "datetime"});
    Child plain(testing::testProgram(), {"--idle", "wifi"});
    SettingsPaneScanner scanner(std::make_shared<ProcProcessTable>(),
                                std::make_shared<XdgInstalledApps>(
                                    std::vector<std::filesystem::path>{folder / "applications"}, "/usr/bin"));
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto found = scanner.paneProcesses();
        return std::any_of(found.begin(), found.end(),
                           [&](const PaneProcess& p) { return p.process.pid == onPanel.pid(); });
    }));
    for (const auto& found : scanner.paneProcesses()) {
        EXPECT_NE(found.process.pid, plain.pid());
        EXPECT_NE(found.process.pid, ::getpid());
        if (found.process.pid == onPanel.pid()) {
            EXPECT_EQ(found.pane, SettingsPane::dateAndTime);
        }
    }
}

} // namespace
} // namespace halvenmoor
