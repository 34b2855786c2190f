// The login agent of an installed copy, end to end with the real app: the
// build is installed into a temporary home with `cmake --install`, and the
// installed executable runs offscreen there. Its first start registers the
// agent, which starts at once and waits on the instance lock; when the
// windowed app quits, the agent carries on blocking. Switched off, the agent
// ends, and quitting the app leaves nothing of it running; ended by hand
// while the window runs, the window starts it again. For websites, a
// connected headless Chromium is sent to the block page by the agent once
// the window has quit.

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Halvenmoor/settings/BackgroundKeeper.h"
#include "HalvenmoorCore/stores/BlocksFile.h"
#include "platform/ProcProcessTable.h"
#include "platform/browser/NativeHostInstaller.h"
#include "platform/desktop/XdgLoginAgent.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/AppHome.h"
#include "tests/support/FreeLoopbackPort.h"
#include "tests/support/HeadlessChromium.h"
#include "tests/support/InstanceLockState.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/OwnProcessView.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/TempFolder.h"

#if !defined(HALVENMOOR_APP_PATH) || !defined(HALVENMOOR_BRIDGE_PATH) || !defined(HALVENMOOR_SOURCE_DIR)
#error "The agent's end-to-end test needs the app, the bridge and the source folder."
#endif

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::eventually;
using testing::instanceLockState;
using testing::LockState;

constexpr const char* sleeperID = "org.example.Sleeper";

class BackgroundAgentEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HALVENMOOR_REQUIRE_OWN_PROCESS_VIEW();
        for (const char* folder : {"config", "data/Halvenmoor", "none", "run"}) {
            fs::create_directories(home_ / folder);
        }
        fs::permissions(home_ / "run", fs::perms::owner_all);
        testing::writePastFirstRun(home_.path());
        // A program the block names, known by its desktop entry.
        sleeper_ = home_.copyProgram(testing::sleepProgram(), "bin/halvenmoor-sleeper");
        home_.write("data/applications/org.example.Sleeper.desktop",
                    "[Desktop Entry]\nType=Application\nName=Sleeper\nExec=" + sleeper_.string() + " %U\n");
        const fs::path build = fs::path(HALVENMOOR_APP_PATH).parent_path().parent_path();
        ASSERT_EQ(testing::runToItsEnd(QStringLiteral("cmake"),
                                       {QStringLiteral("--install"), QString::fromStdString(build.string()),
                                        QStringLiteral("--prefix"), QString::fromStdString(tree().string())},
                                       environment(), 180s)
                      .exitCode,
                  0);
        ASSERT_TRUE(fs::exists(app()));
    }

    void TearDown() override {
        // Everything this test started, however it went: the agent was
        // started by the app, not by the test.
        const std::vector<std::string> ours{app().string(), sleeper_.string()};
        for (const auto& process : ProcProcessTable().listWhere([&ours](std::string_view executable) {
                 return executable == ours[0] || executable == ours[1];
             })) {
            ::kill(process.pid, SIGKILL);
        }
        for (auto& process : processes_) {
            process->kill();
            process->waitForFinished(5000);
        }
        if (HasFailure()) {
            std::fprintf(stderr, "The app said:\n%s\n", testing::fileContents(home_ / "app.log").c_str());
        }
    }

    fs::path tree() const { return home_ / ".local/opt/halvenmoor"; }
    fs::path app() const { return tree() / "bin/Halvenmoor"; }
    fs::path lockFile() const { return home_ / "data/Halvenmoor/instance.lock"; }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = testing::appHomeEnvironment(home_.path());
        // The app looks at this test's processes only.
        environment.insert(QStringLiteral("HALVENMOOR_PROCESS_SCOPE"), QString::number(::getpid()));
        // The system's desktop entries, where the app finds the browsers.
        environment.remove(QStringLiteral("XDG_DATA_DIRS"));
        return environment;
    }

    QProcess& start(const fs::path& program, const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->setStandardOutputFile(QProcess::nullDevice());
        // The agent the app starts writes here too, never into the test's
        // own output, which it could hold open.
        process->setStandardErrorFile(QString::fromStdString((home_ / "app.log").string()),
                                      QIODevice::Append);
        process->start(QString::fromStdString(program.string()), arguments);
        EXPECT_TRUE(process->waitForStarted(10000));
        processes_.push_back(std::move(process));
        return *processes_.back();
    }

    // The installed app's processes other than `except`.
    std::vector<pid_t> appProcesses(pid_t except = 0) const {
        const std::string executable = app().string();
        std::vector<pid_t> found;
        for (const auto& process : ProcProcessTable().listWhere(
                 [&executable](std::string_view path) { return path == executable; })) {
            if (process.pid != except) {
                found.push_back(process.pid);
            }
        }
        return found;
    }

    // The agent the app started, once it waits on the lock; 0 when none did.
    pid_t waitingAgent(pid_t window) const {
        pid_t agent = 0;
        eventually(
            [&] {
                const auto found = appProcesses(window);
                agent = found.size() == 1 ? found.front() : 0;
                return agent != 0 && instanceLockState(lockFile(), agent) == LockState::waiting;
            },
            30s);
        return agent != 0 && instanceLockState(lockFile(), agent) == LockState::waiting ? agent : 0;
    }

    bool holds(pid_t pid) const {
        return eventually([&] { return instanceLockState(lockFile(), pid) == LockState::holding; }, 30s);
    }

    // Ends the window as a Quit does (SIGTERM takes the same path); its exit code.
    static int quit(QProcess& window) {
        window.terminate();
        if (!window.waitForFinished(20000) || window.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return window.exitCode();
    }

    // A block locked for two hours, on the sleeper or on a website.
    void writeLockedBlock(std::vector<AppRule> apps, std::vector<WebsiteRule> websites = {}) {
        Block block;
        block.id = Uuid::random();
        block.name = "Locked";
        block.apps = std::move(apps);
        block.websites = std::move(websites);
        block.isEnabled = true;
        block.lock.payload = BlockLock::Timer{Date::fromUnix(static_cast<double>(std::time(nullptr)) + 7200)};
        home_.write("data/Halvenmoor/blocks.json", BlocksFile::encode({block}));
    }

    // Runs the sleeper; whether it was closed within `limit`, and when.
    bool closedWithin(std::chrono::seconds limit, qint64* milliseconds = nullptr) {
        QElapsedTimer elapsed;
        elapsed.start();
        QProcess& process = start(sleeper_, {QStringLiteral("600")});
        const bool closed =
            process.waitForFinished(static_cast<int>(std::chrono::milliseconds(limit).count()));
        if (milliseconds != nullptr) {
            *milliseconds = elapsed.elapsed();
        }
        return closed;
    }

    testing::TempFolder home_;
    fs::path sleeper_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(BackgroundAgentEndToEndTest, TheAgentCarriesOnBlockingWhenTheWindowQuits) {
    writeLockedBlock({AppRule{sleeperID, "Sleeper", std::nullopt}});
    QProcess& window = start(app(), {});
    const auto windowPid = static_cast<pid_t>(window.processId());
    ASSERT_TRUE(holds(windowPid));
    // The first start of an installed copy registers the agent, which
    // starts at once and waits for the window.
    const pid_t agent = waitingAgent(windowPid);
    ASSERT_NE(agent, 0);
    EXPECT_TRUE(fs::exists(home_ / "config/autostart" / XdgLoginAgent::autostartName));
    EXPECT_TRUE(closedWithin(20s)) << "the window blocks the sleeper";

    ASSERT_EQ(quit(window), 0);
    qint64 closedAfter = 0;
    EXPECT_TRUE(closedWithin(30s, &closedAfter)) << "the agent blocks the sleeper";
    std::fprintf(stderr, "A sleeper started as the window quit was closed %.1f s later\n",
                 static_cast<double>(closedAfter) / 1000.0);
    EXPECT_TRUE(holds(agent));
    EXPECT_EQ(appProcesses(), std::vector<pid_t>{agent});
}

TEST_F(BackgroundAgentEndToEndTest, AnAgentEndedByHandWhileTheWindowRunsComesBack) {
    writeLockedBlock({AppRule{sleeperID, "Sleeper", std::nullopt}});
    QProcess& window = start(app(), {});
    const auto windowPid = static_cast<pid_t>(window.processId());
    ASSERT_TRUE(holds(windowPid));
    pid_t agent = waitingAgent(windowPid);
    ASSERT_NE(agent, 0);

    // `kill`, then `kill -9`: each time the window starts one again, and
    // only one.
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        const pid_t ended = agent;
        QElapsedTimer elapsed;
        elapsed.start();
        ASSERT_EQ(::kill(ended, signal), 0);
        // Back: a new agent waits on the lock again.
        pid_t back = 0;
        EXPECT_TRUE(eventually(
            [&] {
                for (const pid_t pid : appProcesses(windowPid)) {
                    if (pid != ended && instanceLockState(lockFile(), pid) == LockState::waiting) {
                        back = pid;
                    }
                }
                return back != 0;
            },
            20s))
            << "no agent came back";
        std::fprintf(stderr, "An agent ended with signal %d was back %.1f s later\n", signal,
                     static_cast<double>(elapsed.elapsed()) / 1000.0);
        agent = waitingAgent(windowPid);
        ASSERT_NE(agent, 0);
        EXPECT_EQ(agent, back);
        EXPECT_TRUE(closedWithin(20s)) << "the window still blocks the sleeper";
    }
    // More than two of the window's looks start no second agent beside it.
    std::this_thread::sleep_for(5s);
    EXPECT_EQ(appProcesses(windowPid), std::vector<pid_t>{agent});

    // The agent that came back carries on blocking when the window quits.
    ASSERT_EQ(quit(window), 0);
    EXPECT_TRUE(holds(agent));
    EXPECT_TRUE(closedWithin(30s)) << "the agent blocks the sleeper";
    EXPECT_EQ(appProcesses(), std::vector<pid_t>{agent});
}

TEST_F(BackgroundAgentEndToEndTest, SwitchedOffTheAgentEndsAndQuittingLeavesNothingRunning) {
    QProcess& window = start(app(), {});
    const auto windowPid = static_cast<pid_t>(window.processId());
    ASSERT_TRUE(holds(windowPid));
    const pid_t agent = waitingAgent(windowPid);
    ASSERT_NE(agent, 0);

    // What the settings' switch does, with nothing locked.
    XdgLoginAgent::Paths paths;
    paths.autostartFolder = home_ / "config/autostart";
    paths.userUnitFolder = home_ / "config/systemd/user";
    paths.systemUnitFolder = home_ / "etc/systemd/user";
    paths.runtimeFolder = home_ / "run";
    paths.executable = app();
    QTemporaryDir settingsFolder;
    QSettings settings(settingsFolder.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    BackgroundKeeper keeper(std::make_unique<XdgLoginAgent>(paths), settings, tree());
    ASSERT_EQ(keeper.status(), BackgroundKeeper::Status::enabled);
    keeper.setEnabled(false);
    EXPECT_EQ(keeper.error(), std::nullopt);
    EXPECT_EQ(keeper.status(), BackgroundKeeper::Status::notRegistered);
    EXPECT_TRUE(eventually([&] { return appProcesses(windowPid).empty(); }, 20s)) << "the agent ended";
    // The window, which starts an ended agent again, leaves it ended: more
    // than two of its looks pass.
    std::this_thread::sleep_for(5s);
    EXPECT_TRUE(appProcesses(windowPid).empty());

    ASSERT_EQ(quit(window), 0);
    EXPECT_TRUE(eventually([&] { return appProcesses().empty(); }, 20s));
    // Nothing comes back either.
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(appProcesses().empty());
}

TEST_F(BackgroundAgentEndToEndTest, TheAgentSendsABlockedSiteToTheBlockPageWhenTheWindowQuits) {
    HALVENMOOR_REQUIRE_CHROMIUM();
    const testing::LoopbackServer pages(testing::LoopbackServer::titledPage);
    writeLockedBlock({}, {WebsiteRule{"blocked.test", false}});
    // The agent as registering starts it: the build's app, started here.
    QProcess& window = start(HALVENMOOR_APP_PATH, {});
    ASSERT_TRUE(holds(static_cast<pid_t>(window.processId())));
    QProcess& agent = start(HALVENMOOR_APP_PATH, {QStringLiteral("--background")});
    const auto agentPid = static_cast<pid_t>(agent.processId());
    ASSERT_TRUE(
        eventually([&] { return instanceLockState(lockFile(), agentPid) == LockState::waiting; }, 30s));
    ASSERT_TRUE(eventually([&] { return fs::exists(home_ / "data/Halvenmoor/browsers.sock"); }, 60s));

    // Chromium connected the way the connect action does it.
    const fs::path extension = fs::path(HALVENMOOR_SOURCE_DIR) / "browser-extension" / "chromium";
    const NativeHostInstaller installer({home_.path(), home_ / "config", HALVENMOOR_BRIDGE_PATH, extension});
    const auto connected = installer.connect("org.chromium.Chromium");
    ASSERT_TRUE(connected && !connected->error);
    std::vector<std::string> environment;
    for (const QString& entry : this->environment().toStringList()) {
        environment.push_back(entry.toStdString());
    }
    testing::HeadlessChromium browser(
        home_ / "config" / "chromium", extension, environment, {},
        {"--host-resolver-rules=MAP blocked.test 127.0.0.1:" + std::to_string(pages.port()),
         "--disable-features=HttpsUpgrades,HttpsFirstBalancedModeAutoEnable"});
    const auto reachesTheBlockPage = [&](const std::string& url, std::chrono::seconds limit) {
        const std::string tab = browser.open(url);
        if (tab.empty()) {
            ADD_FAILURE() << "the browser opened no tab for " << url;
            return false;
        }
        std::string address;
        const bool landed = eventually(
            [&] {
                address = browser.address(tab);
                if (!address.starts_with("http://127.0.0.1:")) {
                    return false;
                }
                // Served, not just asked for.
                const int port = std::stoi(address.substr(17));
                return !testing::loopbackGet(port, address.substr(address.find('/', 7))).empty();
            },
            limit);
        EXPECT_TRUE(landed) << url << " shows " << address << "\n"
                            << testing::fileContents(home_ / "config" / "chromium.log");
        return landed;
    };
    ASSERT_TRUE(reachesTheBlockPage("http://blocked.test/while-the-window-runs", 90s));

    ASSERT_EQ(quit(window), 0);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(reachesTheBlockPage("http://blocked.test/after-the-window-quit", 60s));
    std::fprintf(stderr, "A blocked site opened as the window quit reached the block page %.1f s later\n",
                 static_cast<double>(elapsed.elapsed()) / 1000.0);
    EXPECT_TRUE(holds(agentPid));
}

} // namespace
} // namespace halvenmoor
