#pragma once

// Real files, processes and environment settings for the platform tests.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace halvenmoor::testing {

// The shared temporary folder (tests/support), under the name these tests
// have always used.
using testing::TempFolder;

// A child process started with posix_spawn, which returns once the program
// runs. Killed and reaped on destruction when the test didn't reap it.
class Child {
  public:
    // blockTerm starts it with SIGTERM blocked (the mask survives exec), so
    // a SIGTERM stays pending and only SIGKILL ends it.
    Child(const std::filesystem::path& program, std::vector<std::string> arguments, bool blockTerm = false) {
        std::vector<std::string> strings{program.string()};
        strings.insert(strings.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& s : strings) {
            argv.push_back(s.data());
        }
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t mask;
        sigemptyset(&mask);
        if (blockTerm) {
            sigaddset(&mask, SIGTERM);
        }
        posix_spawnattr_setsigmask(&attributes, &mask);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const int error = ::posix_spawn(&pid_, program.c_str(), nullptr, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        if (error != 0) {
            throw std::runtime_error("posix_spawn failed");
        }
    }
    ~Child() {
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

    // Waits for the end and gives the signal that ended it (0 when it exited).
    int waitForSignal() {
        int status = 0;
        retryOnInterrupt([&] { return ::waitpid(pid_, &status, 0); });
        reaped_ = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

    // Whether it has ended, without waiting (it stays a zombie until reaped).
    bool hasEnded() const {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid_;
    }

    // The signals pending for it, as the status file's ShdPnd mask.
    std::uint64_t pendingSignals() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("ShdPnd:", 0) == 0) {
                return std::stoull(line.substr(7), nullptr, 16);
            }
        }
        return 0;
    }

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

inline std::uint64_t signalBit(int signalNumber) {
    return std::uint64_t{1} << (signalNumber - 1);
}

// Sets or clears an environment variable for one scope.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedEnvironment() { set(old_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    std::string name_;
    std::optional<std::string> old_;
};

inline std::filesystem::path sleepProgram() {
    return std::filesystem::canonical("/bin/sleep");
}

} // namespace halvenmoor::testing
