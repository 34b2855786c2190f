// The process scanner, its identifier cache and the settings app scan, over
// real processes of fake apps: copies of sleep (or of this test program) with
// desktop entries in a temporary folder.

#include <csignal>

#include "platform/BundleIDCache.h"
#include "platform/CommandLine.h"
#include "platform/LibprocScanner.h"
#include "platform/LinuxProcessSignaller.h"
#include "platform/ProcProcessTable.h"
#include "platform/ProcessDetails.h"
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

// Apps started through a launcher script, the shape of many packaged apps:
// one that execs its program, one that starts it below itself.
class LauncherScannerTest : public LibprocScannerTest {
  protected:
    LauncherScannerTest() {
        launched = folder.copyProgram(testing::sleepProgram(), "opt/launched/launched-app");
        below = folder.copyProgram(testing::sleepProgram(), "opt/below/below-app");
        writeScript("bin/launch-exec", "#!/bin/sh\nAPP_DIR=\"$(dirname \"$0\")/../opt/launched\"\n"
                                       "exec \"$APP_DIR/launched-app\" \"$@\"\n");
        writeScript("bin/launch-below", "#!/bin/sh\n\"$(dirname \"$0\")/../opt/below/below-app\" \"$@\"\n"
                                        "exit 0\n");
        folder.write("applications/org.example.Exec.desktop",
                     "[Desktop Entry]\nType=Application\nName=Exec\nExec=launch-exec %U\n");
        folder.write("applications/org.example.Below.desktop",
                     "[Desktop Entry]\nType=Application\nName=Below\nExec=launch-below\n");
    }

    void writeScript(const std::string& relative, const std::string& text) {
        std::filesystem::permissions(folder.write(relative, text), std::filesystem::perms::owner_all);
    }

    std::vector<std::string> appsOf(pid_t pid) {
        std::vector<std::string> ids;
        for (const auto& app : scanner.scan()) {
            if (app.pid == pid) {
                ids.push_back(app.bundleID);
            }
        }
        return ids;
    }

    std::filesystem::path launched;
    std::filesystem::path below;
};

TEST_F(LauncherScannerTest, AProgramALauncherScriptExecsIsTheApp) {
    Child child(folder / "bin/launch-exec", {"30"});
    // Once the script has handed over, the process shows the program alone.
    ASSERT_TRUE(testing::waitUntil([&] {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/" + std::to_string(child.pid()) + "/exe", error) ==
               launched;
    }));
    EXPECT_EQ(appsOf(child.pid()), std::vector<std::string>{"org.example.Exec"});
}

TEST_F(LauncherScannerTest, AScriptThatStartsItsProgramBelowItIsTheAppWithIt) {
    Child child(folder / "bin/launch-below", {"30"});
    pid_t program = 0;
    ASSERT_TRUE(testing::waitUntil([&] {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            std::error_code error;
            if (name.find_first_not_of("0123456789") == std::string::npos &&
                std::filesystem::read_symlink(entry.path() / "exe", error) == below &&
                ProcessDetails().parent(std::stoi(name)) == child.pid()) {
                program = std::stoi(name);
                return true;
            }
        }
        return false;
    }));
    EXPECT_EQ(appsOf(child.pid()), std::vector<std::string>{"org.example.Below"}); // the script's shell
    EXPECT_EQ(appsOf(program), std::vector<std::string>{"org.example.Below"});     // its helper
    ::kill(program, SIGKILL);
}

TEST(SettingsPaneScannerTest, KnowsTheDesktopsSettingsAppsByTheirPrograms) {
    struct Case {
        std::string executable;
        std::vector<std::string> arguments;
        bool settings;
    };
    const Case cases[] = {
        {"/usr/bin/gnome-control-center", {"gnome-control-center"}, true},
        {"/usr/bin/gnome-control-center", {"gnome-control-center", "--gapplication-service"}, true},
        {"/usr/bin/systemsettings", {"systemsettings", "kcm_clock"}, true},
        {"/usr/bin/kcmshell5", {"kcmshell5", "kcm_users"}, true},
        {"/usr/bin/xfce4-settings-manager", {"xfce4-settings-manager"}, true},
        {"/usr/bin/xfce4-session-settings", {"xfce4-session-settings", "--socket-id=4"}, true},
        {"/usr/bin/mate-control-center", {}, true},               // a command line that couldn't be read
        {"/home/someone/bin/lxqt-config", {"lxqt-config"}, true}, // wherever it lies
        // Cinnamon's, in Python: by its script, or by the name it gave itself.
        {"/usr/bin/python3.11",
         {"/usr/bin/python3", "/usr/share/cinnamon/cinnamon-settings/cinnamon-settings.py", "users"},
         true},
        {"/usr/bin/python3.11", {"cinnamon-settings", "startup"}, true},
        {"/usr/bin/python3.11", {"python3", "-E", "/usr/bin/gnome-tweaks"}, true},
        {"/usr/bin/python3", {"python3", "-W", "ignore", "/usr/bin/gnome-tweaks"}, true},
        // Not the apps themselves: helpers, the daemon that applies the
        // settings, and a settings app's name given as a mere argument.
        {"/usr/libexec/gnome-control-center-search-provider",
         {"gnome-control-center-search-provider"},
         false},
        {"/usr/bin/xfsettingsd", {"xfsettingsd"}, false},
        {"/usr/bin/python3.11", {"python3", "/home/someone/tool.py", "cinnamon-settings"}, false},
        {"/usr/bin/python3.11", {"python3", "-c", "gnome-control-center"}, false},
        {"/usr/bin/bash", {"bash", "/usr/bin/gnome-tweaks"}, false},
        {"/usr/bin/gedit", {"gedit", "gnome-control-center"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
        EXPECT_EQ(SettingsPaneScanner::runsSettingsProgram(c.executable, c.arguments), c.settings);
    }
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

// Every process of a settings app counts, whatever it was opened on: known
// by its program's name, by the installed entry that carries the settings
// identifier, or, in Python, by its script.
TEST(SettingsPaneScannerTest, FindsEveryProcessOfTheSettingsApps) {
    TempFolder folder;
    const auto named = folder.copyProgram(testing::sleepProgram(), "bin/gnome-control-center");
    const auto installed = folder.copyProgram(testing::sleepProgram(), "bin/example-settings");
    const auto helper =
        folder.copyProgram(testing::sleepProgram(), "bin/gnome-control-center-search-provider");
    const auto interpreter = folder.copyProgram("/bin/sh", "bin/python3");
    const auto script = folder.write("cinnamon-settings.py", "while :; do sleep 1; done\n");
    folder.write("applications/org.gnome.Settings.desktop",
                 "[Desktop Entry]\nType=Application\nName=Settings\nExec=" + installed.string() + "\n");
    Child withoutPanel(named, {"30"});
    Child byEntry(installed, {"30"});
    Child inPython(interpreter, {script.string()});
    Child notTheApp(helper, {"30"});
    SettingsPaneScanner scanner(std::make_shared<ProcProcessTable>(),
                                std::make_shared<XdgInstalledApps>(
                                    std::vector<std::filesystem::path>{folder / "applications"}, "/usr/bin"));
    const auto pids = [&scanner] {
        std::set<std::int32_t> found;
        for (const auto& process : scanner.paneProcesses()) {
            EXPECT_FALSE(process.pane);
            found.insert(process.process.pid);
        }
        return found;
    };
    const std::set<std::int32_t> expected{withoutPanel.pid(), byEntry.pid(), inPython.pid()};
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto found = pids();
        return std::includes(found.begin(), found.end(), expected.begin(), expected.end());
    }));
    const auto found = pids();
    EXPECT_EQ(found.count(notTheApp.pid()), 0u);
    EXPECT_EQ(found.count(::getpid()), 0u);
}

} // namespace
} // namespace halvenmoor
