/*
 * Starts an executable with a pipe as its descriptor 3 and takes one byte through it as the sign
 * that the new process runs. The starting side spawns the child, closes its own write end and
 * polls the read end until the byte, the end of file or the deadline; without the byte it kills
 * and reaps the child. The started side writes the byte only when it was launched after an update
 * and descriptor 3 is a pipe. The two sides share just that descriptor number and the byte '1'.
 */
#include "platform/update/NewVersionStart.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HalvenmoorCore/support/AppInstance.h"
#include "HalvenmoorCore/support/FileDescriptor.h"
#include "platform/LaunchMode.h"

extern char** environ;

namespace halvenmoor {

namespace {

constexpr int wordDescriptor = 3;

// Waits for the child's one byte: true when it came before the limit.
bool wordCame(int descriptor, std::chrono::milliseconds limit) {
    // A fixed point on the steady clock: a wait cut short by a signal resumes with the time left,
    // not the whole limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd wait{descriptor, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        char word = 0;
        const ssize_t got = ::read(descriptor, &word, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // End of file: the process closed the pipe or ended without a word.
        return got == 1 && word == '1';
    }
}

} // namespace

bool startNewVersion(const std::filesystem::path& executable, std::chrono::milliseconds limit) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return false;
    }
    FileDescriptor reading(ends[0]);
    FileDescriptor writing(ends[1]);
    // dup2 onto itself would keep close-on-exec: the write end must not be 3.
    if (writing.get() == wordDescriptor) {
        writing = FileDescriptor(::fcntl(writing.get(), F_DUPFD_CLOEXEC, wordDescriptor + 1));
        if (!writing) {
            return false;
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 has no close-on-exec flag, so the child keeps 3 and loses both
    // original ends.
    posix_spawn_file_actions_adddup2(&actions, writing.get(), wordDescriptor);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own, every signal delivered and handled as by default.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string program = executable.string();
    std::string afterUpdate(afterUpdateSwitch);
    char* arguments[] = {program.data(), afterUpdate.data(), nullptr};
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // While this process held a write end, a child that died early would bring no end of file and
    // the wait would last the whole limit.
    writing.close();
    if (failed != 0) {
        return false;
    }
    if (wordCame(reading.get(), limit)) {
        return true;
    }
    ::kill(pid, SIGKILL);
    // Reaps the killed child, which would otherwise stay a zombie.
    retryOnInterrupt([&] { return ::waitpid(pid, nullptr, 0); });
    return false;
}

void confirmStartedAfterUpdate() {
    static bool confirmed = false;
    if (confirmed || !launchedAfterUpdate()) {
        return;
    }
    // Set before the checks: after the close below, 3 may be reused for something else that a
    // second call must not touch.
    confirmed = true;
    struct stat info {};
    if (::fstat(wordDescriptor, &info) != 0 || !S_ISFIFO(info.st_mode)) {
        return;
    }
    retryOnInterrupt([] { return ::write(wordDescriptor, "1", 1); });
    ::close(wordDescriptor);
}

} // namespace halvenmoor
