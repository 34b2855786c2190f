// The daemon host as the app runs it, over real processes and real files: a
// fake app (a copy of sleep with a desktop entry in a temporary
// XDG_DATA_HOME), its state in a temporary data folder, and the host itself
// run as a child process that is killed without warning.

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSettings>
#include <QTemporaryDir>

#include "Halvenmoor/enforcement/LockGuard.h"
#include "daemon/FileStateStore.h"
#include "platform/BootInfo.h"
#include "platform/LinuxProcessSignaller.h"
#include "platform/ProcProcessTable.h"
#include "platform/SelectedAppsWorkspace.h"
#include "platform/XdgInstalledApps.h"
#include "tests/Halvenmoor/enforcement/EnforcementTestSupport.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/ChildModes.h"
#include "tests/support/OwnProcessView.h"

extern char** environ;

namespace halvenmoor {
namespace {

using testing::Child;
using testing::ScopedEnvironment;
using testing::TempFolder;
using namespace std::chrono_literals;

constexpr const char* sleeperID = "org.example.Sleeper";

class EnforcementEndToEndTest : public ::testing::Test {
  protected:
    EnforcementEndToEndTest() {
        program = folder.copyProgram(testing::sleepProgram(), "bin/halvenmoor-sleeper");
        folder.write("data/applications/org.example.Sleeper.desktop",
                     "[Desktop Entry]\nType=Application\nName=Sleeper\nExec=" + program.string() + " %U\n");
        std::filesystem::create_directories(folder / "none");
    }

    // The system's collaborators, reading the environment set above.
    std::unique_ptr<DaemonClient> startHost() {
        auto client = std::make_unique<DaemonClient>(SystemServices::daemonCollaborators());
        SystemServices::startDaemon(*client, blocker);
        return client;
    }

    Session startSession(DaemonClient& client) {
        const auto reply = testing::await(client, [](Daemon& daemon) {
            return daemon.startSession(
                StartSessionRequest{testing::makeBlock("Focus", {sleeperID}), Tier::gentle, 600},
                static_cast<std::uint32_t>(::getuid()));
        });
        return reply.value();
    }

    // Runs the main thread, which drives the ticks, until the child has a
    // SIGTERM pending or has ended.
    static bool waitForTerm(const Child& child) {
        return testing::waitUntil(
            [&] { return child.hasEnded() || (child.pendingSignals() & testing::signalBit(SIGTERM)) != 0; });
    }

    TempFolder folder;
    ScopedEnvironment dataHome{"XDG_DATA_HOME", (folder / "data").string()};
    ScopedEnvironment dataDirs{"XDG_DATA_DIRS", (folder / "none").string()};
    std::filesystem::path program;
    std::shared_ptr<BrowserBlocker> blocker = std::make_shared<BrowserBlocker>();
};

TEST_F(EnforcementEndToEndTest, TheSweepClosesAnAppOfTheSessionAsSoonAsItRuns) {
    auto client = startHost();
    startSession(*client);
    EXPECT_TRUE(std::filesystem::exists(folder / "data/Halvenmoor/state.json"));

    Child child(program, {"30"});
    ASSERT_TRUE(waitForTerm(child)); // one of the next ticks closed it
    EXPECT_EQ(child.waitForSignal(), SIGTERM);
    EXPECT_TRUE(testing::waitUntil([&] {
        const auto blocked = testing::stateOf(*client).recentBlocked;
        return !blocked.empty() && blocked.back().identifier == sleeperID;
    }));
}

// An app whose entry starts it through a launcher script is closed like one
// started directly, whichever way it is started.
TEST_F(EnforcementEndToEndTest, TheSweepClosesAnAppStartedThroughItsLauncherScript) {
    const auto real = folder.copyProgram(testing::sleepProgram(), "opt/launched/launched-app");
    const auto launcher = folder.write("bin/launched", "#!/bin/sh\ncd \"$(dirname \"$0\")/../opt/launched\"\n"
                                                       "exec ./launched-app \"$@\"\n");
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    folder.write("data/applications/org.example.Launched.desktop",
                 "[Desktop Entry]\nType=Application\nName=Launched\nExec=" + launcher.string() + " %U\n");
    auto client = startHost();
    const auto reply = testing::await(*client, [](Daemon& daemon) {
        return daemon.startSession(
            StartSessionRequest{testing::makeBlock("Focus", {"org.example.Launched"}), Tier::gentle, 600},
            static_cast<std::uint32_t>(::getuid()));
    });
    ASSERT_TRUE(reply.ok());

    Child byLauncher(launcher, {"30"});
    Child direct(real, {"30"});
    ASSERT_TRUE(waitForTerm(byLauncher));
    ASSERT_TRUE(waitForTerm(direct));
    EXPECT_EQ(byLauncher.waitForSignal(), SIGTERM);
    EXPECT_EQ(direct.waitForSignal(), SIGTERM);
}

TEST_F(EnforcementEndToEndTest, AnAppThatIgnoresTheRequestIsKilledTwoSecondsLater) {
    auto client = startHost();
    startSession(*client);
    Child child(program, {"30"}, /*blockTerm=*/true);
    ASSERT_TRUE(waitForTerm(child));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(child.waitForSignal(), SIGKILL);
    const auto waited = std::chrono::steady_clock::now() - asked;
    EXPECT_GE(waited, 1800ms);
    EXPECT_LE(waited, 4s);
}

TEST_F(EnforcementEndToEndTest, AnAppStartedAfterTheSessionEndedKeepsRunning) {
    auto client = startHost();
    startSession(*client);
    Child during(program, {"30"});
    ASSERT_TRUE(waitForTerm(during));
    EXPECT_EQ(during.waitForSignal(), SIGTERM);

    const auto ended = testing::await(*client, [](Daemon& daemon) { return daemon.requestEnd(); });
    ASSERT_TRUE(ended.ok());
    ASSERT_FALSE(testing::stateOf(*client).activeSession);
    Child after(program, {"30"});
    ASSERT_TRUE(testing::waitForTicks(*client, 4));
    EXPECT_FALSE(after.hasEnded());
    EXPECT_EQ(after.pendingSignals() & testing::signalBit(SIGTERM), 0u);
}

// The host in a child process, with its stdout read line by line.
class HostProcess {
  public:
    HostProcess(const std::filesystem::path& data, const std::filesystem::path& stat, Tier tier) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        output_ = fds[0];
        std::vector<std::string> strings{
            testing::testProgram(),      "--host-probe", data.string(), stat.string(),
            std::string(rawValue(tier)), "3600"};
        std::vector<char*> argv;
        for (auto& s : strings) {
            argv.push_back(s.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const int error = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (error != 0) {
            throw std::runtime_error("posix_spawn failed");
        }
    }
    ~HostProcess() {
        killWithoutWarning();
        ::close(output_);
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // The next line it prints, or none when it printed none in time.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string line;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd wait{output_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (::poll(&wait, 1, static_cast<int>(std::max<long>(left.count(), 1))) <= 0) {
                continue;
            }
            char c;
            if (::read(output_, &c, 1) != 1) {
                return std::nullopt;
            }
            if (c == '\n') {
                return line;
            }
            line.push_back(c);
        }
        return std::nullopt;
    }

    void killWithoutWarning() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    int output_ = -1;
};

// The system's clock as the next boot reads it: the same wall and boot
// clocks, but another boot identifier.
class NextBootClock final : public Clock {
  public:
    Date now() const override { return Date::now(); }
    std::optional<std::string> bootID() const override { return "00000000-0000-4000-8000-00000000b007"; }
};

void writeBootTime(const std::filesystem::path& stat, Date bootTime) {
    std::ofstream(stat) << "cpu  1 2 3 4\nbtime "
                        << static_cast<long long>(bootTime.sinceReference + Date::unixOffset)
                        << "\nprocesses 1\n";
}

TEST(HostRestartTest, ASessionSurvivesAKilledHostByItsTiersRules) {
    struct Case {
        Tier tier;
        bool newBoot;
        bool survives;
    };
    const Case cases[] = {
        {Tier::firm, /*newBoot=*/true, /*survives=*/true},
        {Tier::gentle, /*newBoot=*/false, /*survives=*/true},
        {Tier::gentle, /*newBoot=*/true, /*survives=*/false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.tier)) + (c.newBoot ? " after a new boot" : " in the same boot"));
        TempFolder folder;
        const auto stat = folder / "stat";
        const auto data = folder / "Halvenmoor";
        writeBootTime(stat, Date::now() - 3600);

        std::string started;
        {
            HostProcess host(data, stat, c.tier);
            const auto line = host.readLine();
            ASSERT_TRUE(line) << "the host printed nothing";
            ASSERT_EQ(line->rfind("started ", 0), 0u) << *line;
            started = line->substr(8);
            host.killWithoutWarning();
        }
        if (c.newBoot) {
            writeBootTime(stat, Date::now() + 1); // the machine booted after the session began
        }

        // Started again, here: recovery runs before the first tick.
        auto collaborators = SystemServices::daemonCollaborators();
        if (c.newBoot) {
            collaborators.clock = std::make_shared<NextBootClock>();
        }
        collaborators.store = std::make_shared<FileStateStore>((data / "state.json").string());
        collaborators.bootTime = [stat] { return BootInfo(BootInfo::Files{.stat = stat}).bootTime(); };
        DaemonClient client(collaborators);
        SystemServices::startDaemon(client, std::make_shared<BrowserBlocker>());
        ASSERT_TRUE(testing::waitForTicks(client, 1));
        const DaemonState state = testing::stateOf(client);
        if (c.survives) {
            ASSERT_TRUE(state.activeSession);
            EXPECT_EQ(state.activeSession->id.text(), started);
            EXPECT_TRUE(state.recentRecords.empty());
        } else {
            EXPECT_FALSE(state.activeSession);
            ASSERT_EQ(state.recentRecords.size(), 1u);
            EXPECT_EQ(state.recentRecords[0].id.text(), started);
            EXPECT_TRUE(state.recentRecords[0].endedEarly);
        }
    }
}

// The guard over the real process table and signals, with the apps
// installed in `folder` and its switches in `defaults`.
LockGuard::Platform guardPlatform(const TempFolder& folder, QSettings& defaults) {
    auto processes = std::make_shared<ProcProcessTable>();
    auto apps = std::make_shared<XdgInstalledApps>(
        std::vector<std::filesystem::path>{folder / "applications"}, (folder / "bin").string());
    auto signaller = std::make_shared<LinuxProcessSignaller>();
    return LockGuard::Platform{
        .workspace = std::make_shared<SelectedAppsWorkspace>(
            std::set<std::string>{std::string(LockGuard::activityMonitorBundleID)}, processes, apps,
            signaller),
        .panes = std::make_shared<SettingsPaneScanner>(processes, apps),
        .signaller = signaller,
        .processes = processes,
        .defaults = &defaults,
    };
}

// A child that ignores the request to quit is asked, then killed at the
// first pass more than two seconds later.
void expectAskedThenKilled(Child& stubborn) {
    ASSERT_TRUE(
        testing::waitUntil([&] { return (stubborn.pendingSignals() & testing::signalBit(SIGTERM)) != 0; }));
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(testing::waitUntil([&] { return stubborn.hasEnded(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 1900ms);
    EXPECT_EQ(stubborn.waitForSignal(), SIGKILL);
}

// The lock guard over the real process table: a system monitor (a copy of
// sleep installed under the GNOME System Monitor's desktop-file id) that
// ignores the request to quit is asked once, reported once and killed at the
// first pass more than two seconds later.
TEST(LockGuardEndToEndTest, ClosesTheSystemMonitorWhileLocked) {
    TempFolder folder;
    const auto monitor = folder.copyProgram(testing::sleepProgram(), "bin/gnome-system-monitor");
    const auto other = folder.copyProgram(testing::sleepProgram(), "bin/halvenmoor-other");
    folder.write("applications/gnome-system-monitor.desktop",
                 "[Desktop Entry]\nType=Application\nName=System Monitor\nExec=" + monitor.string() + "\n");
    folder.write("applications/org.example.Other.desktop",
                 "[Desktop Entry]\nType=Application\nName=Other\nExec=" + other.string() + "\n");
    QTemporaryDir defaultsFolder;
    QSettings defaults(defaultsFolder.filePath("defaults.ini"), QSettings::IniFormat);
    defaults.setValue(LockGuard::activityMonitorKey, true);

    LockGuard guard(guardPlatform(folder, defaults));
    std::vector<LockGuard::Closed> reports;
    guard.onClosed = [&reports](LockGuard::Closed reason) { reports.push_back(reason); };

    Child bystander(other, {"30"});
    Child stubborn(monitor, {"30"}, /*blockTerm=*/true);
    guard.setLocked(true);
    expectAskedThenKilled(stubborn);
    EXPECT_EQ(reports, std::vector{LockGuard::Closed::activityMonitor});
    EXPECT_FALSE(bystander.hasEnded());

    // Unlocked, it opens freely again.
    guard.setLocked(false);
    Child later(monitor, {"30"});
    bool waited = false;
    QTimer::singleShot(1500, [&waited] { waited = true; });
    ASSERT_TRUE(testing::waitUntil([&] { return waited; }));
    EXPECT_FALSE(later.hasEnded());
}

// The settings guard over the real process table, with the desktops' real
// settings apps stood in for by copies of sleep under their names, each
// started without a panel: one open before the lock ends quietly, one opened
// during it that ignores the request to quit is reported once and killed
// more than two seconds later, and a helper of the same app runs on.
TEST(LockGuardEndToEndTest, ClosesTheSettingsAppsWhateverTheyShowWhileLocked) {
    // Any settings app of this user would be closed: only the test's own.
    HALVENMOOR_REQUIRE_OWN_PROCESS_VIEW();
    TempFolder folder;
    const auto gnome = folder.copyProgram(testing::sleepProgram(), "bin/gnome-control-center");
    const auto xfce = folder.copyProgram(testing::sleepProgram(), "bin/xfce4-settings-manager");
    const auto helper =
        folder.copyProgram(testing::sleepProgram(), "bin/gnome-control-center-search-provider");
    QTemporaryDir defaultsFolder;
    QSettings defaults(defaultsFolder.filePath("defaults.ini"), QSettings::IniFormat);
    defaults.setValue(LockGuard::systemSettingsKey, true);

    LockGuard guard(guardPlatform(folder, defaults));
    std::vector<LockGuard::Closed> reports;
    guard.onClosed = [&reports](LockGuard::Closed reason) { reports.push_back(reason); };

    Child bystander(helper, {"30"});
    Child openBefore(xfce, {"30"});
    guard.setLocked(true);
    ASSERT_TRUE(testing::waitUntil([&] { return openBefore.hasEnded(); }));
    EXPECT_EQ(openBefore.waitForSignal(), SIGTERM);
    EXPECT_TRUE(reports.empty());

    Child stubborn(gnome, {"30"}, /*blockTerm=*/true);
    expectAskedThenKilled(stubborn);
    EXPECT_EQ(reports, std::vector{LockGuard::Closed::settingsPage});
    EXPECT_FALSE(bystander.hasEnded());
    guard.setLocked(false);
}

} // namespace
} // namespace halvenmoor
