// The real executable, started the way a user and the login agent start it:
// one instance per user, the hand-over of a second start, the background
// agent that waits for the windowed app, and a clean end on SIGTERM. Each
// test has its own home folder and its own session bus.

#include <algorithm>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/JsonFileStore.h"
#include "daemon/SalvagedState.h"
#include "platform/LaunchMode.h"
#include "platform/desktop/ShowWindowSignal.h"
#include "platform/update/NewVersionStart.h"
#include "tests/Halvenmoor/enforcement/EnforcementTestSupport.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/platform/desktop/PrivateSessionBus.h"
#include "tests/support/AppHome.h"
#include "tests/support/InstanceLockState.h"
#include "tests/support/OwnProcessView.h"
#include "tests/support/TempFolder.h"

#ifndef HALVENMOOR_APP_PATH
#error "The end-to-end tests need the path of the Halvenmoor executable."
#endif

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

using testing::LockState;

class AppProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HALVENMOOR_REQUIRE_OWN_PROCESS_VIEW();
        ASSERT_FALSE(bus_.address().isEmpty());
    }

    void TearDown() override {
        for (auto& process : processes_) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    QProcess& launch(const QStringList& arguments = {}, bool withBus = true) {
        auto process = std::make_unique<QProcess>();
        const QProcessEnvironment environment =
            home_.environment(withBus ? bus_.address() : QStringLiteral("unix:path=/nonexistent/bus"));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(QStringLiteral(HALVENMOOR_APP_PATH), arguments);
        EXPECT_TRUE(process->waitForStarted(5000));
        processes_.push_back(std::move(process));
        return *processes_.back();
    }

    std::filesystem::path lockFile() const {
        return std::filesystem::path(home_.path().toStdString()) / "data" / "Halvenmoor" / "instance.lock";
    }

    LockState lockState(const QProcess& process) const {
        return testing::instanceLockState(lockFile(), static_cast<pid_t>(process.processId()));
    }

    bool reaches(const QProcess& process, LockState state) {
        return waitUntil([&] { return lockState(process) == state; }, 15s);
    }

    // Ends with SIGTERM and answers the exit code; -1 when it didn't end
    // normally in time.
    static int terminate(QProcess& process) {
        process.terminate();
        if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return process.exitCode();
    }

    static int finish(QProcess& process) {
        if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return process.exitCode();
    }

    testing::PrivateSessionBus bus_;
    testing::AppHome home_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(AppProcessTest, ASecondStartHandsOverToTheFirstAndExits) {
    QProcess& first = launch();
    ASSERT_TRUE(reaches(first, LockState::holding));
    struct stat info {};
    ASSERT_EQ(::stat(lockFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    int heard = 0;
    ShowWindowSignal listener([&heard] { ++heard; }, bus_.connect(QStringLiteral("listener")));
    ASSERT_TRUE(listener.listening());

    QElapsedTimer elapsed;
    elapsed.start();
    QProcess& second = launch();
    // The second process waits for its posts while this one listens.
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 20s));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_GE(elapsed.elapsed(), 5000);
    EXPECT_TRUE(waitUntil([&] { return heard == 5; }));

    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(lockState(first), LockState::holding);
    EXPECT_EQ(terminate(first), 0);
}

TEST_F(AppProcessTest, WithoutASessionBusASecondStartExitsAtOnce) {
    QProcess& first = launch();
    ASSERT_TRUE(reaches(first, LockState::holding));
    QElapsedTimer elapsed;
    elapsed.start();
    QProcess& second = launch({}, /*withBus=*/false);
    EXPECT_EQ(finish(second), 0);
    EXPECT_LT(elapsed.elapsed(), 5000); // no waiting for posts nobody hears
    EXPECT_EQ(terminate(first), 0);
}

TEST_F(AppProcessTest, TheBackgroundAgentWaitsForTheWindowedAppThenTakesOver) {
    QProcess& window = launch();
    ASSERT_TRUE(reaches(window, LockState::holding));

    QProcess& agent = launch({QStringLiteral("--background")});
    ASSERT_TRUE(reaches(agent, LockState::waiting));

    // The windowed app quits: the agent starts and holds the lock.
    EXPECT_EQ(terminate(window), 0);
    ASSERT_TRUE(reaches(agent, LockState::holding));
    EXPECT_EQ(agent.state(), QProcess::Running);

    // A windowed start now hands over to the agent.
    QProcess& again = launch();
    EXPECT_EQ(finish(again), 0);
    EXPECT_EQ(agent.state(), QProcess::Running);

    EXPECT_EQ(terminate(agent), 0);
}

TEST_F(AppProcessTest, AnUpdatesNewVersionGoesBeforeTheWaitingAgent) {
    QProcess& window = launch();
    ASSERT_TRUE(reaches(window, LockState::holding));
    QProcess& agent = launch({QStringLiteral("--background")});
    ASSERT_TRUE(reaches(agent, LockState::waiting));
    // The new version, started as an update starts it, in this home.
    std::vector<std::unique_ptr<testing::ScopedEnvironment>> scoped;
    const QProcessEnvironment environment = home_.environment(bus_.address());
    for (const QString& name : environment.keys()) {
        scoped.push_back(std::make_unique<testing::ScopedEnvironment>(name.toUtf8().constData(),
                                                                      environment.value(name).toStdString()));
    }
    ASSERT_TRUE(startNewVersion(HALVENMOOR_APP_PATH));
    scoped.clear();
    const auto found = runningCopies(HALVENMOOR_APP_PATH, LaunchKind::afterUpdate);
    ASSERT_EQ(found.size(), 1u);
    const auto newVersion = static_cast<pid_t>(found.front().pid);
    const auto state = [this](pid_t pid) { return testing::instanceLockState(lockFile(), pid); };
    EXPECT_TRUE(waitUntil([&] { return state(newVersion) == LockState::waiting; }, 15s));

    // Whichever the lock goes to first, the new version's window comes
    // next, and the agent waits for it.
    EXPECT_EQ(terminate(window), 0);
    EXPECT_TRUE(waitUntil([&] { return state(newVersion) == LockState::holding; }, 15s));
    EXPECT_TRUE(reaches(agent, LockState::waiting));
    ::kill(newVersion, SIGTERM);
    EXPECT_TRUE(reaches(agent, LockState::holding));
    EXPECT_EQ(terminate(agent), 0);
    ::kill(newVersion, SIGKILL);
}

TEST_F(AppProcessTest, AConnectorStartEndsAtOnceWhileAnInstanceRuns) {
    QProcess& agent = launch({QStringLiteral("--background")});
    ASSERT_TRUE(reaches(agent, LockState::holding));

    int heard = 0;
    ShowWindowSignal listener([&heard] { ++heard; }, bus_.connect(QStringLiteral("listener")));
    ASSERT_TRUE(listener.listening());
    QElapsedTimer elapsed;
    elapsed.start();
    QProcess& started = launch({QStringLiteral("--background"), QStringLiteral("--started-by-connector")});
    EXPECT_EQ(finish(started), 0);
    EXPECT_LT(elapsed.elapsed(), 5000); // neither waiting for the lock nor handing over
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(agent.state(), QProcess::Running);
    EXPECT_EQ(terminate(agent), 0);
}

TEST_F(AppProcessTest, AConnectorStartRunsInTheBackgroundWhenNothingElseDoes) {
    QProcess& started = launch({QStringLiteral("--background"), QStringLiteral("--started-by-connector")});
    ASSERT_TRUE(reaches(started, LockState::holding));
    EXPECT_EQ(terminate(started), 0);
}

TEST_F(AppProcessTest, SigtermEndsAWaitingAgentCleanly) {
    QProcess& window = launch();
    ASSERT_TRUE(reaches(window, LockState::holding));
    QProcess& agent = launch({QStringLiteral("--background")});
    ASSERT_TRUE(reaches(agent, LockState::waiting));

    EXPECT_EQ(terminate(agent), 0);
    EXPECT_EQ(window.state(), QProcess::Running);
    EXPECT_EQ(terminate(window), 0);
}

TEST_F(AppProcessTest, RunsAloneInTheBackgroundUntilTerminated) {
    QProcess& agent = launch({QStringLiteral("--background")});
    ASSERT_TRUE(reaches(agent, LockState::holding));
    // The daemon inside it keeps its state in the data folder.
    const auto state =
        std::filesystem::path(home_.path().toStdString()) / "data" / "Halvenmoor" / "state.json";
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(state); }, 15s));
    EXPECT_EQ(terminate(agent), 0);
}

// The user defaults' file that can't be read is kept as a damaged copy, as
// the stores keep theirs, and the app's settings start in a new file.
TEST_F(AppProcessTest, SettingsThatCantBeReadAreSetAsideForAFreshFile) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(home_.path().toStdString()) / "config" / "Halvenmoor";
    const fs::path file = folder / "Halvenmoor.conf";
    fs::create_directories(folder);
    const auto copies = [&folder] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with("Halvenmoor.conf.damaged-")) {
                found.push_back(entry.path());
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::string broken = "[General]\nonboardingComplete=true\nthe user's own line\n";
    const std::uintmax_t overTheCap = JsonFileOptions().sizeLimit + 1;
    struct Case {
        const char* what;
        std::function<void()> write;
        std::function<bool(const fs::path& copy)> isTheFile;
    };
    const std::vector<Case> cases{
        {"not a settings file", [&] { std::ofstream(file, std::ios::binary) << broken; },
         [&](const fs::path& copy) { return testing::fileContents(copy) == broken; }},
        {"over the stores' size cap",
         [&] {
             std::ofstream(file, std::ios::binary) << "[General]\nonboardingComplete=true\n";
             fs::resize_file(file, overTheCap); // sparse: nothing to write
         },
         [&](const fs::path& copy) { return fs::file_size(copy) == overTheCap; }},
    };
    std::size_t kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.write();
        QProcess& app = launch();
        ASSERT_TRUE(reaches(app, LockState::holding));
        EXPECT_TRUE(waitUntil([&] { return copies().size() == kept + 1; }, 30s));
        // The start notes in fresh settings that it offered the safe-search
        // block: a new file of the app's own.
        EXPECT_TRUE(waitUntil([&] { return fs::exists(file); }, 30s));
        EXPECT_EQ(terminate(app), 0);
        const auto found = copies();
        ASSERT_EQ(found.size(), ++kept) << "each set-aside file keeps its copy";
        EXPECT_TRUE(c.isTheFile(found.back()));
        EXPECT_LT(fs::file_size(file), 4096u);
        const QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
        EXPECT_EQ(settings.status(), QSettings::NoError);
        EXPECT_EQ(settings.allKeys(), QStringList{QStringLiteral("addedSafeSearchBlock")});
    }
    EXPECT_TRUE(testing::fileContents(copies().front()) == broken) << "the first copy is still there";
}

// {"k0":0,"k1":0,...}: by default 56 MB of 4.6 million members, under the
// stores' size cap, and more than a store holds.
std::string manyMembers(std::size_t size = std::size_t{56} << 20) {
    std::string text(size + 32, ' ');
    std::size_t at = 0;
    text[at++] = '{';
    for (std::size_t i = 0; at < size; ++i) {
        if (i > 0) {
            text[at++] = ',';
        }
        text[at++] = '"';
        text[at++] = 'k';
        at = static_cast<std::size_t>(std::to_chars(text.data() + at, text.data() + text.size(), i).ptr -
                                      text.data());
        text.replace(at, 3, "\":0");
        at += 3;
    }
    text[at++] = '}';
    text.resize(at);
    return text;
}

bool hasDamagedCopy(const std::filesystem::path& folder, const std::string& file) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(file + ".damaged-")) {
            return true;
        }
    }
    return false;
}

// The files a start reads, as large as a store reads and in the shape that
// once kept the app from starting (and from hearing SIGTERM) for minutes.
// Each is read until it holds more than a store can, then set aside.
class LargeFilesStartTest : public AppProcessTest {
  protected:
    void SetUp() override {
        AppProcessTest::SetUp();
        std::filesystem::create_directories(folder());
    }
    // The files of the stores that once held the start longest.
    void writeLargeFiles(std::initializer_list<const char*> names = {"settings-lock.json", "opens.json",
                                                                     "state.json"}) {
        for (const char* name : names) {
            std::ofstream(folder() / name, std::ios::binary)
                << (std::string_view(name) == "state.json" ? stateMembers_ : members_);
        }
    }
    std::filesystem::path folder() const {
        return std::filesystem::path(home_.path().toStdString()) / "data" / "Halvenmoor";
    }

  private:
    const std::string members_ = manyMembers();
    // The daemon's state holds as many values as the largest blocks allow:
    // the file in that shape holds more.
    const std::string stateMembers_ = manyMembers((SalvagedState::maxValues() + 200'000) * 13);
};

TEST_F(LargeFilesStartTest, TheAppStartsPastLargeFilesInSeconds) {
    writeLargeFiles();
    QProcess& app = launch({QStringLiteral("--background")});
    // Set aside as damaged once read; their place taken by what was salvaged.
    // Read in the square of their members, they took hours; a minute is for
    // a machine busy with other work.
    EXPECT_TRUE(waitUntil([&] { return hasDamagedCopy(folder(), "settings-lock.json"); }, 60s));
    EXPECT_TRUE(waitUntil([&] { return hasDamagedCopy(folder(), "state.json"); }, 60s));
    EXPECT_EQ(terminate(app), 0);
}

// Whatever the start is doing, SIGTERM ends the app, at once and cleanly.
TEST_F(LargeFilesStartTest, SigtermEndsTheAppAtAnyMomentOfItsStart) {
    for (const auto after : {0ms, 500ms, 1500ms}) {
        writeLargeFiles({"blocks.json", "schedules.json", "history.json", "settings-lock.json", "opens.json",
                         "state.json"});
        QProcess& app = launch({QStringLiteral("--background")});
        // The start goes on from the moment the instance is this one's.
        ASSERT_TRUE(reaches(app, LockState::holding));
        std::this_thread::sleep_for(after);
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(terminate(app), 0) << after.count() << " ms into the start";
        // Seconds sooner than the start would have ended: it reads six
        // files, each up to the most a store holds.
        EXPECT_LT(elapsed.elapsed(), 2000) << after.count() << " ms into the start";
    }
}

} // namespace
} // namespace halvenmoor
