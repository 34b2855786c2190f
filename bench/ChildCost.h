#pragma once

// Shared by the benchmarks that time a piece of work in a process of its own,
// so its peak memory (VmHWM) is its own: the wall seconds, the processor
// seconds (a busy machine slows the first more than the second) and the peak.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halvenmoor::bench {

struct ChildCost {
    bool done = false; // the work ran and said it did what it should
    double seconds = -1;
    double cpuSeconds = -1;
    double peakMegabytes = -1;
};

// Runs `work` in a forked child; `work` answers whether it did what it should.
inline ChildCost costInChild(const std::function<bool()>& work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        std::exit(1);
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const auto start = std::chrono::steady_clock::now();
        const bool done = work();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage used{};
        ::getrusage(RUSAGE_SELF, &used);
        const double cpu = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                           static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
        double peak = -1;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmHWM:", 0) == 0) {
                peak = std::atof(line.c_str() + 6) / 1024.0;
            }
        }
        const std::string line = std::to_string(done ? 1 : 0) + " " + std::to_string(seconds) + " " +
                                 std::to_string(cpu) + " " + std::to_string(peak);
        [[maybe_unused]] const auto written = ::write(pipeEnds[1], line.data(), line.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    char buffer[160] = {};
    [[maybe_unused]] const auto got = ::read(pipeEnds[0], buffer, sizeof buffer - 1);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ChildCost cost;
    int done = 0;
    if (std::sscanf(buffer, "%d %lf %lf %lf", &done, &cost.seconds, &cost.cpuSeconds, &cost.peakMegabytes) ==
        4) {
        cost.done = done == 1;
    }
    return cost;
}

} // namespace halvenmoor::bench
