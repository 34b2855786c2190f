#pragma once

// Running the real executables from the tests: with given input, extra
// environment, and everything they write collected.

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace halvenmoor::testing {

struct ProcessResult {
    std::string out;
    std::string err;
    int status = -1; // the wait status
};

inline std::string readAllFrom(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// The current environment with NAME=value entries added or replaced.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& change : changes) {
            replaced = replaced || change.substr(0, change.find('=')) == name;
        }
        if (!replaced) {
            result.push_back(text);
        }
    }
    result.insert(result.end(), changes.begin(), changes.end());
    return result;
}

inline std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

// Starts argv with its standard streams on pipes; the caller owns the
// descriptors and must wait for the pid.
struct Started {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    int err = -1;
};
inline Started startProcess(std::vector<std::string> argv,
                            const std::vector<std::string>& environmentChanges) {
    int in[2];
    int out[2];
    int err[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> environment = environmentWith(environmentChanges);
    auto argvPointers = pointers(argv);
    auto environmentPointers = pointers(environment);
    Started started;
    EXPECT_EQ(::posix_spawn(&started.pid, argv[0].c_str(), &actions, nullptr, argvPointers.data(),
                            environmentPointers.data()),
              0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    started.in = in[1];
    started.out = out[0];
    started.err = err[0];
    return started;
}

inline ProcessResult runProcess(std::vector<std::string> argv, const std::string& input,
                                const std::vector<std::string>& environmentChanges = {}) {
    Started started = startProcess(std::move(argv), environmentChanges);
    ProcessResult result;
    std::thread writer([&] {
        writeFully(started.in, input);
        ::close(started.in);
    });
    std::thread errors([&] { result.err = readAllFrom(started.err); });
    result.out = readAllFrom(started.out);
    writer.join();
    errors.join();
    ::close(started.out);
    ::close(started.err);
    ::waitpid(started.pid, &result.status, 0);
    return result;
}

inline void writeExecutable(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Waits for something another process does, up to a limit, looking again
// after each pause: a look that costs the other process much gets a longer one.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(10),
                       std::chrono::milliseconds pause = std::chrono::milliseconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(pause);
    }
    return true;
}

} // namespace halvenmoor::testing
