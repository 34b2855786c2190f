#include "connector/AppLauncher.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/Resources.h"

namespace halvenmoor {

namespace {

bool couldNotStart(int errorFd, int error) {
    static_cast<void>(writeFully(errorFd, std::string("halvenmoor-mcp: couldn't start the app: ") +
                                              std::strerror(error) + "\n"));
    return false;
}

// Between fork and exec only async-signal-safe calls: the connector has
// another thread running.
[[noreturn]] void reportAndExit(int pipe, int error) {
    [[maybe_unused]] const ssize_t ignored = ::write(pipe, &error, sizeof error);
    ::_exit(127);
}

} // namespace

std::string AppLauncher::besideThisExecutable() {
    const auto self = executablePath();
    if (self.empty()) {
        return {};
    }
    return (self.parent_path() / "Halvenmoor").string();
}

bool AppLauncher::instanceRunning(const std::filesystem::path& dataFolder) {
    if (dataFolder.empty()) {
        return false;
    }
    const auto path = dataFolder / instanceLockName;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    // A shared lock, so two connectors looking at once don't see each other
    // as the app.
    const int result = retryOnInterrupt([&] { return ::flock(fd, LOCK_SH | LOCK_NB); });
    const bool held = result != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool AppLauncher::startUnlessRunning(const std::string& executable, const std::filesystem::path& dataFolder,
                                     int errorFd) {
    return instanceRunning(dataFolder) || launch(executable, errorFd);
}

bool AppLauncher::launch(const std::string& executable, int errorFd) {
    if (executable.empty()) {
        return couldNotStart(errorFd, ENOENT);
    }
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return couldNotStart(errorFd, errno);
    }
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return couldNotStart(errorFd, error);
    }
    // Everything the child needs is made before fork.
    const std::string background(backgroundSwitch);
    const std::string byConnector(connectorSwitch);
    const char* const argv[] = {executable.c_str(), background.c_str(), byConnector.c_str(), nullptr};
    // The connector ignores SIGPIPE for its own output; the app gets the
    // default action back, as if started from anywhere else.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);

    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (::setsid() < 0) {
            reportAndExit(report[1], errno);
        }
        // A second fork leaves the app without a parent here (so nothing has
        // to reap it) and unable to take a controlling terminal.
        const pid_t app = ::fork();
        if (app < 0) {
            reportAndExit(report[1], errno);
        }
        if (app > 0) {
            ::_exit(0);
        }
        ::sigaction(SIGPIPE, &defaultAction, nullptr);
        if (::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) {
            reportAndExit(report[1], errno);
        }
        // Descriptors the AI client handed us are not the app's business.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execv(executable.c_str(), const_cast<char* const*>(argv));
        reportAndExit(report[1], errno);
    }
    const int forkError = errno;
    ::close(report[1]);
    ::close(null);
    if (child < 0) {
        ::close(report[0]);
        return couldNotStart(errorFd, forkError);
    }
    int status = 0;
    retryOnInterrupt([&] { return ::waitpid(child, &status, 0); });
    // End of stream means exec succeeded; otherwise the child sent errno.
    int error = 0;
    const ssize_t got = retryOnInterrupt([&] { return ::read(report[0], &error, sizeof error); });
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        return couldNotStart(errorFd, error);
    }
    if (got != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return couldNotStart(errorFd, EIO);
    }
    return true;
}

} // namespace halvenmoor
