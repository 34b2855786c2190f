#pragma once

// Shared by the benchmarks that start one of the system's programs and talk
// to it over its standard input and output: where the program is, starting
// it on two pipes, reading its memory figures and waiting for its end, and
// timing the iterations, with the median and the worst of the times taken.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace halvenmoor::bench {

// The program `name` from $`variable`, or else from this program's folder.
inline std::string siblingProgram(const char* variable, const char* name) {
    if (const char* path = std::getenv(variable)) {
        return path;
    }
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// A started program: `in` writes to its standard input, `out` reads its
// standard output.
struct ChildProcess {
    pid_t pid = -1;
    int in = -1;
    int out = -1;

    // Exits the benchmark when the program can't be started.
    static ChildProcess start(const std::string& path) {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            std::abort();
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ChildProcess child;
        if (::posix_spawn(&child.pid, path.c_str(), &actions, nullptr, argv, environ) != 0) {
            std::fprintf(stderr, "couldn't start %s\n", path.c_str());
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        child.in = in[1];
        child.out = out[0];
        return child;
    }

    // A line of /proc/<pid>/status, such as "VmRSS", in kB; -1 when it has none.
    long statusKilobytes(const char* field) const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        const std::string key = std::string(field) + ":";
        for (std::string line; std::getline(status, line);) {
            if (line.rfind(key, 0) == 0) {
                return std::strtol(line.c_str() + key.size(), nullptr, 10);
            }
        }
        return -1;
    }

    // Closes its standard input and waits for it to end.
    void finish() {
        ::close(in);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(out);
    }
};

// Ends a manually timed iteration that began at `begin`: the benchmark gets
// its time, and `milliseconds` keeps it for the figures.
inline void endIteration(benchmark::State& state, std::chrono::steady_clock::time_point begin,
                         std::vector<double>& milliseconds) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
    state.SetIterationTime(elapsed.count());
    milliseconds.push_back(elapsed.count() * 1000);
}

inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double worst(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

} // namespace halvenmoor::bench
