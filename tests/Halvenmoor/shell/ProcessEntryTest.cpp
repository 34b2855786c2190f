#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "Halvenmoor/shell/ActivationPolicy.h"
#include "Halvenmoor/shell/TerminationHandler.h"
#include "platform/InstanceLock.h"
#include "platform/LaunchMode.h"
#include "platform/desktop/HandOver.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/ChildModes.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

TEST(LaunchModeTest, OnlyTheExactSwitchCounts) {
    const std::vector<std::pair<std::vector<std::string>, bool>> cases{
        {{"/usr/bin/Halvenmoor"}, false},
        {{"/usr/bin/Halvenmoor", "--background"}, true},
        {{"/usr/bin/Halvenmoor", "-x", "--background", "y"}, true},
        {{"/usr/bin/Halvenmoor", "--backgrounds"}, false},
        {{"/usr/bin/Halvenmoor", "--background=1"}, false},
        {{"/usr/bin/Halvenmoor", "-background"}, false},
        {{}, false},
    };
    for (const auto& [arguments, expected] : cases) {
        EXPECT_EQ(hasBackgroundSwitch(arguments), expected) << (arguments.size() > 1 ? arguments[1] : "");
    }
    // The test program runs without it.
    EXPECT_FALSE(launchedInBackground());
}

TEST(LaunchModeTest, RunningCopiesAreKnownByTheirSwitches) {
    // Copies of this program that just wait ("--idle"), with the app's
    // switches after it, under a path of their own.
    const testing::TempFolder folder;
    const auto copy = folder.copyProgram(testing::testProgram(), "bin/Halvenmoor");
    std::vector<std::unique_ptr<testing::Child>> children;
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--idle", "--background"},
                                                      {"--idle", "--background", "--started-by-connector"},
                                                      {"--idle", "--after-update"},
                                                      {"--idle", "--backgrounds"},
                                                      {"--idle"}}) {
        children.push_back(std::make_unique<testing::Child>(copy, arguments));
    }
    // The same program elsewhere is another copy's.
    testing::Child elsewhere(testing::testProgram(), {"--idle", "--background"});
    const auto pids = [&copy](LaunchKind kind) {
        std::vector<std::int32_t> found;
        for (const auto& process : runningCopies(copy, kind)) {
            found.push_back(process.pid);
        }
        return found;
    };
    EXPECT_TRUE(testing::eventually([&] {
        return pids(LaunchKind::agent) == std::vector<std::int32_t>{children[0]->pid()} &&
               pids(LaunchKind::afterUpdate) == std::vector<std::int32_t>{children[2]->pid()};
    }));
    EXPECT_TRUE(runningCopies({}, LaunchKind::agent).empty());
}

class InstanceLockTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (const int descriptor : opened_) {
            ::close(descriptor);
        }
    }
    InstanceLock::Result take(bool background, const InstanceLock::Flock& flock = {},
                              const std::function<bool()>& stop = {}) {
        auto result = InstanceLock::take(folder(), background, stop, flock);
        if (result.descriptor >= 0) {
            opened_.push_back(result.descriptor);
        }
        return result;
    }
    std::filesystem::path folder() const { return dir_.path().toStdString(); }

    QTemporaryDir dir_;
    std::vector<int> opened_;
};

TEST_F(InstanceLockTest, TheFirstHoldsAndASecondWindowFindsItHeld) {
    const auto first = take(false);
    ASSERT_EQ(first.outcome, InstanceLock::Outcome::held);
    struct stat info {};
    ASSERT_EQ(::stat((folder() / "instance.lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 0);
    // Child processes never inherit the lock.
    EXPECT_TRUE(::fcntl(first.descriptor, F_GETFD) & FD_CLOEXEC);

    // Each open is its own lock holder, as another process would be.
    EXPECT_EQ(take(false).outcome, InstanceLock::Outcome::heldElsewhere);

    ::flock(first.descriptor, LOCK_UN);
    EXPECT_EQ(take(false).outcome, InstanceLock::Outcome::held);
}

TEST_F(InstanceLockTest, OnlyWouldBlockMeansAnotherInstance) {
    struct Case {
        const char* what;
        bool background;
        std::vector<int> errors; // one per call; 0 succeeds
        InstanceLock::Outcome expected;
        int calls;
    };
    const std::vector<Case> cases{
        {"window, held elsewhere", false, {EWOULDBLOCK}, InstanceLock::Outcome::heldElsewhere, 1},
        {"window, interrupted then free", false, {EINTR, EINTR, 0}, InstanceLock::Outcome::held, 3},
        {"window, no locks on this file system", false, {ENOLCK}, InstanceLock::Outcome::withoutLock, 1},
        {"window, bad descriptor", false, {EBADF}, InstanceLock::Outcome::withoutLock, 1},
        {"background, interrupted then free", true, {EINTR, 0}, InstanceLock::Outcome::held, 2},
        {"background, no locks", true, {ENOLCK}, InstanceLock::Outcome::withoutLock, 1},
    };
    for (const auto& c : cases) {
        int calls = 0;
        int lastOperation = 0;
        const auto result = take(c.background, [&](int, int operation) {
            lastOperation = operation;
            const int error = c.errors.at(static_cast<std::size_t>(calls++));
            errno = error;
            return error == 0 ? 0 : -1;
        });
        EXPECT_EQ(result.outcome, c.expected) << c.what;
        EXPECT_EQ(calls, c.calls) << c.what;
        EXPECT_EQ(lastOperation, c.background ? LOCK_EX : (LOCK_EX | LOCK_NB)) << c.what;
    }
}

TEST_F(InstanceLockTest, ABackgroundWaitEndsWhenTerminationIsAsked) {
    int calls = 0;
    const auto result = take(
        true,
        [&](int, int) {
            ++calls;
            errno = EINTR;
            return -1;
        },
        [&] { return calls >= 2; });
    EXPECT_EQ(result.outcome, InstanceLock::Outcome::interrupted);
    EXPECT_EQ(calls, 2);
}

TEST_F(InstanceLockTest, AFileThatCannotBeOpenedRunsWithoutTheLock) {
    const auto result = InstanceLock::take(folder() / "missing" / "folder", false);
    EXPECT_EQ(result.outcome, InstanceLock::Outcome::withoutLock);
    EXPECT_EQ(result.descriptor, -1);
    EXPECT_EQ(result.error, ENOENT);
}

TEST(HandOverTest, PostsFiveTimesOverFiveAndAHalfSeconds) {
    double clock = 0;
    std::vector<double> postedAt;
    std::vector<double> waits;
    const bool finished = HandOver::run(
        [&](double seconds) {
            waits.push_back(seconds);
            clock += seconds;
            return true;
        },
        [&] { postedAt.push_back(clock); });
    EXPECT_TRUE(finished);
    EXPECT_EQ(waits, (std::vector<double>{0.5, 1.0, 1.5, 2.5}));
    EXPECT_EQ(postedAt, (std::vector<double>{0, 0.5, 1.5, 3.0, 5.5}));
}

TEST(HandOverTest, StopsWhenAWaitIsCutShort) {
    int posts = 0;
    int waits = 0;
    EXPECT_FALSE(HandOver::run([&](double) { return ++waits < 2; }, [&] { ++posts; }));
    EXPECT_EQ(posts, 2);
}

TEST(MainWindowCloseWatcherTest, TheLastVisibleMainWindowClosingMakesTheAppAnAccessory) {
    auto& policy = ActivationPolicy::shared();
    policy.set(ActivationPolicy::Value::regular);
    MainWindowCloseWatcher watcher;
    qApp->installEventFilter(&watcher);
    QWidget first;
    first.setObjectName(QStringLiteral("main"));
    QWidget second;
    second.setObjectName(QStringLiteral("main-2"));
    QWidget panel; // not a main window
    panel.setObjectName(QStringLiteral("panel"));
    first.show();
    second.show();
    panel.show();

    first.close();
    EXPECT_EQ(policy.value(), ActivationPolicy::Value::regular);
    panel.close();
    EXPECT_EQ(policy.value(), ActivationPolicy::Value::regular);
    second.close();
    EXPECT_EQ(policy.value(), ActivationPolicy::Value::accessory);

    qApp->removeEventFilter(&watcher);
    policy.set(ActivationPolicy::Value::regular);
}

} // namespace
} // namespace halvenmoor
