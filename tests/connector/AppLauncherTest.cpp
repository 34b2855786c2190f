/*
 * Starts small shell scripts through AppLauncher in place of the app, to check what launch
 * reports, what the new process inherits and when startUnlessRunning holds back. The started
 * process is detached, so the tests can't wait for its exit; the scripts leave a file in the
 * temporary folder, and the tests poll for it with eventually. To play a running app, the last
 * test holds instance.lock itself.
 */
#include "connector/AppLauncher.h"

#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/HalvenmoorCore/control/SocketTestSupport.h"
#include "tests/support/ProcessTestSupport.h"

namespace halvenmoor {
namespace {

using testing::TempFolder;

// What launch() wrote to its error descriptor.
std::pair<bool, std::string> launchCapturingErrors(const std::string& executable) {
    int errors[2];
    EXPECT_EQ(::pipe(errors), 0);
    const bool started = AppLauncher::launch(executable, errors[1]);
    ::close(errors[1]);
    // The write end has to be closed before this, as the read ends only when nobody holds it any
    // more. A started app that kept it would hold up the read too.
    std::string text = testing::readAllFrom(errors[0]);
    ::close(errors[0]);
    return {started, text};
}

TEST(AppLauncherTest, AProgramThatCantBeRunIsReportedInOneLine) {
    TempFolder folder;
    // A file made this way has no execute permission, so running it fails with a different error
    // from a missing one.
    std::ofstream(folder / "not-executable") << "#!/bin/sh\n";
    const std::pair<std::string, std::string> cases[] = {
        {folder / "missing", "halvenmoor-mcp: couldn't start the app: No such file or directory\n"},
        {"", "halvenmoor-mcp: couldn't start the app: No such file or directory\n"},
        {folder / "not-executable", "halvenmoor-mcp: couldn't start the app: Permission denied\n"},
    };
    for (const auto& [executable, line] : cases) {
        EXPECT_EQ(launchCapturingErrors(executable), std::make_pair(false, line)) << executable;
    }
}

TEST(AppLauncherTest, StartsTheAppDetachedWithNothingOfOurs) {
    TempFolder folder;
    // A stand-in app that writes down how it was started.
    testing::writeExecutable(folder.path() / "Halvenmoor", R"sh(#!/bin/sh
here=$(dirname "$0")
stdin=$(readlink /proc/$$/fd/0)
stdout=$(readlink /proc/$$/fd/1)
stderr=$(readlink /proc/$$/fd/2)
descriptors=$(ls -l /proc/$$/fd/)
{
  echo "args $*"
  echo "stdin $stdin"
  echo "stdout $stdout"
  echo "stderr $stderr"
  echo "stat $(cat /proc/$$/stat)"
  grep SigIgn /proc/$$/status
  echo "$descriptors"
} > "$here/report.tmp"
mv "$here/report.tmp" "$here/report"
)sh");
    // A descriptor of ours that must not reach the app.
    const int ours = ::open("/dev/zero", O_RDONLY);
    // Opened without O_CLOEXEC, this descriptor would survive an exec unless the launcher deals
    // with it.
    ASSERT_GE(ours, 0);
    // Nor the ignored SIGPIPE of the connector.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    // An ignored signal stays ignored across exec, unlike one with a handler, so the launcher has
    // to reset it for the app.
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
    EXPECT_EQ(launchCapturingErrors(folder / "Halvenmoor"), std::make_pair(true, std::string()));
    ::sigaction(SIGPIPE, &previous, nullptr);
    ::close(ours);

    // The script renames its finished report into place, so the file is complete as soon as it
    // exists.
    ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(folder / "report"); }));
    const std::string report = testing::readFile(folder / "report");
    EXPECT_NE(report.find("args --background --started-by-connector\n"), std::string::npos) << report;
    EXPECT_NE(report.find("stdin /dev/null\n"), std::string::npos) << report;
    EXPECT_NE(report.find("stdout /dev/null\n"), std::string::npos) << report;
    EXPECT_NE(report.find("stderr /dev/null\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("/dev/zero"), std::string::npos) << report;
    const auto ignored = report.find("SigIgn:");
    ASSERT_NE(ignored, std::string::npos) << report;
    // SigIgn is a hexadecimal mask with signal n at bit n - 1: SIGPIPE is 13 on Linux, so its bit
    // is 0x1000. Adding 7 passes the label, and stoull skips the white space after it.
    const unsigned long long ignoredSignals = std::stoull(report.substr(ignored + 7), nullptr, 16);
    EXPECT_EQ(ignoredSignals & (1ULL << (SIGPIPE - 1)), 0U) << report;

    // stat: pid (comm) state ppid pgrp session ...
    std::istringstream stat(report.substr(report.find("stat ") + 5));
    std::string pid, comm, state;
    pid_t parent = 0, group = 0, session = 0;
    stat >> pid >> comm >> state >> parent >> group >> session;
    // The app must be neither a child of the test process nor in its session, so that it doesn't
    // depend on the process that started it.
    EXPECT_NE(parent, ::getpid());
    EXPECT_NE(session, ::getsid(0));
}

TEST(AppLauncherTest, StartsTheAppOnlyWhenNoInstanceHoldsItsLock) {
    TempFolder folder;
    testing::writeExecutable(folder.path() / "Halvenmoor", R"sh(#!/bin/sh
echo "$*" >> "$(dirname "$0")/launches"
)sh");
    const auto data = folder.path() / "data";
    std::filesystem::create_directories(data);
    const auto lockPath = data / "instance.lock";
    // lockKind: -1 no lock file, 0 a file nobody locks, else the flock held.
    const auto startWith = [&](int lockKind) {
        int fd = -1;
        if (lockKind >= 0) {
            // An flock belongs to the open file, not to the process, so it conflicts with a lock
            // the launcher tries through its own open, even within this process. O_CLOEXEC keeps a
            // started app from inheriting the lock.
            fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            EXPECT_EQ(lockKind == 0 ? 0 : ::flock(fd, lockKind | LOCK_NB), 0);
        }
        const bool started = AppLauncher::startUnlessRunning(folder / "Halvenmoor", data);
        if (fd >= 0) {
            ::close(fd);
        }
        return started;
    };
    // Held as the app holds it, exclusively: three sessions, no start.
    for (int i = 0; i < 3; ++i) {
        // True doesn't mean that this call started the app: with the lock held, the call succeeds
        // and nothing is launched.
        EXPECT_TRUE(startWith(LOCK_EX));
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "launches"));
    EXPECT_FALSE(AppLauncher::instanceRunning(data)); // let go again

    // No lock file: started, and no file made.
    std::filesystem::remove(lockPath);
    EXPECT_TRUE(startWith(-1));
    EXPECT_FALSE(std::filesystem::exists(lockPath));
    ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(folder / "launches"); }));
    // A lock file nobody holds (left by an app that has quit): started.
    EXPECT_TRUE(startWith(0));
    // The script appends a line for each launch, so asking for exactly two can also catch a launch
    // from the loop above that wrote its line late.
    EXPECT_TRUE(testing::eventually([&] {
        return testing::readFile(folder / "launches") ==
               "--background --started-by-connector\n--background --started-by-connector\n";
    }));
}

} // namespace
} // namespace halvenmoor
