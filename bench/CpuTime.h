#pragma once

// Shared by the benchmarks that measure what a program costs while it waits:
// its CPU time and that of each of its threads, from the scheduler's own
// count of time run, in nanoseconds. The user and system times of getrusage
// and /proc/<pid>/stat advance in whole clock ticks, too coarse for a thread
// that runs a fraction of a millisecond at a time.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <time.h>

#include <benchmark/benchmark.h>

namespace halvenmoor::bench {

inline double cpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU seconds of each thread by name: the name from /proc/self/task/*/comm,
// the time from the first field of its schedstat.
inline std::map<std::string, double> threadSeconds() {
    std::map<std::string, double> seconds;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        double nanoseconds = 0;
        if (std::ifstream(task.path() / "schedstat") >> nanoseconds && !name.empty()) {
            seconds[name] += nanoseconds / 1e9;
        }
    }
    return seconds;
}

// Each thread's share of one core between two readings of threadSeconds()
// `wall` seconds apart, as the counters "<name>_percent".
inline void countThreadShares(benchmark::State& state, const std::map<std::string, double>& before,
                              const std::map<std::string, double>& after, double wall) {
    for (const auto& [name, seconds] : after) {
        const auto earlier = before.find(name);
        const double spent = seconds - (earlier == before.end() ? 0 : earlier->second);
        state.counters[name + "_percent"] = 100 * spent / wall;
    }
}

// What one timed run took: each thread's seconds before and after it, and
// its length in seconds.
struct TimedRun {
    std::map<std::string, double> before;
    std::map<std::string, double> after;
    double wall = 0;
};

// Runs `run` for `length` as the benchmark's iteration time, and counts the
// process's share of one core ("cpu_percent") and each thread's.
template <class Run> TimedRun timeShares(benchmark::State& state, std::chrono::seconds length, Run run) {
    TimedRun timed;
    timed.before = threadSeconds();
    const double before = cpuSeconds();
    run(length);
    const double used = cpuSeconds() - before;
    timed.after = threadSeconds();
    timed.wall = static_cast<double>(length.count());
    state.SetIterationTime(timed.wall);
    state.counters["cpu_percent"] = 100 * used / timed.wall;
    countThreadShares(state, timed.before, timed.after, timed.wall);
    return timed;
}

} // namespace halvenmoor::bench
