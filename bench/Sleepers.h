#pragma once

// Shared by the benchmarks that need a busy process table.

#include <csignal>
#include <cstddef>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace halvenmoor::bench {

// Sleeping children that fill the process table while they live.
class Sleepers {
  public:
    explicit Sleepers(std::size_t count) {
        char program[] = "/bin/sleep";
        char duration[] = "600";
        char* argv[] = {program, duration, nullptr};
        for (std::size_t i = 0; i < count; ++i) {
            pid_t pid;
            if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0) {
                pids_.push_back(pid);
            }
        }
    }
    ~Sleepers() {
        for (const pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
        }
        for (const pid_t pid : pids_) {
            ::waitpid(pid, nullptr, 0);
        }
    }
    Sleepers(const Sleepers&) = delete;
    Sleepers& operator=(const Sleepers&) = delete;

  private:
    std::vector<pid_t> pids_;
};

// A shell that starts a short-lived process ten times a second, as a desktop
// does now and then: the process table keeps changing while it runs.
class Churn {
  public:
    Churn() {
        char shell[] = "/bin/sh";
        char command[] = "-c";
        char loop[] = "while :; do /bin/sleep 0.1; done";
        char* argv[] = {shell, command, loop, nullptr};
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        ::posix_spawnattr_setpgroup(&attributes, 0);
        if (::posix_spawn(&pid_, shell, nullptr, &attributes, argv, environ) != 0) {
            pid_ = -1;
        }
        ::posix_spawnattr_destroy(&attributes);
    }
    ~Churn() {
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Churn(const Churn&) = delete;
    Churn& operator=(const Churn&) = delete;

  private:
    pid_t pid_ = -1;
};

} // namespace halvenmoor::bench
