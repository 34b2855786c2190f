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

} // namespace halvenmoor::bench
