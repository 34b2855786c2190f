// One process scan, as the daemon makes twice a second: on the machine as it
// is (argument 0) and with the table filled to about 500 processes. The last
// is the daemon's scanner as it runs; the others are its parts. The CPU
// column is the figure that matters (the reads are system calls, counted as
// CPU time).

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/Sleepers.h"
#include "platform/LibprocScanner.h"
#include "platform/LinuxProcessSignaller.h"
#include "platform/ProcProcessTable.h"
#include "platform/XdgInstalledApps.h"
#include "tests/support/FakeClock.h"

extern char** environ;

namespace {

using halvenmoor::bench::Sleepers;

using halvenmoor::ProcProcessTable;

// Fills the table to about `target` processes for the benchmark's length.
Sleepers fillTo(std::size_t target) {
    const std::size_t present = ProcProcessTable().list().size();
    return Sleepers(target > present ? target - present : 0);
}

// Every field of every process.
void BM_FullScan(benchmark::State& state) {
    const auto sleepers = fillTo(static_cast<std::size_t>(state.range(0)));
    ProcProcessTable table;
    std::size_t listed = 0;
    for (auto _ : state) {
        auto processes = table.list();
        listed = processes.size();
        benchmark::DoNotOptimize(processes);
    }
    state.counters["processes"] = static_cast<double>(listed);
}

// The daemon's pass: every path, and the owner and start time only of the
// processes that belong to an installed app, with their identifiers.
void BM_AppScan(benchmark::State& state) {
    const auto sleepers = fillTo(static_cast<std::size_t>(state.range(0)));
    ProcProcessTable table;
    halvenmoor::XdgInstalledApps apps;
    std::size_t matched = 0;
    for (auto _ : state) {
        const auto index = apps.index();
        const auto processes =
            table.listWhere([&](std::string_view path) { return index->isAppExecutable(path); });
        matched = 0;
        for (const auto& process : processes) {
            matched += index->bundleIDs(process.executable).size();
        }
        benchmark::DoNotOptimize(matched);
    }
    state.counters["apps"] = static_cast<double>(matched);
}

// The daemon's pass through the table the app shares, in its steady state:
// the clock moves on by a tick (0.5 s) each pass, so a pass reads only the
// processes that came due again; the rest it remembers.
void BM_AppScanRemembering(benchmark::State& state) {
    const auto sleepers = fillTo(static_cast<std::size_t>(state.range(0)));
    const auto clock = std::make_shared<halvenmoor::testing::FakeClock>();
    ProcProcessTable table(
        "/proc",
        {.young = ProcProcessTable::sharedYoung, .settled = ProcProcessTable::sharedSettled, .clock = clock});
    halvenmoor::XdgInstalledApps apps;
    const auto pass = [&] {
        const auto index = apps.index();
        return table.listWhere([&](std::string_view path) { return index->isAppExecutable(path); });
    };
    // Past the first reads and the young period, as a running app would be.
    for (int warm = 0; warm < 10; ++warm, clock->advance(std::chrono::milliseconds(500))) {
        pass();
    }
    for (auto _ : state) {
        clock->advance(std::chrono::milliseconds(500));
        auto processes = pass();
        benchmark::DoNotOptimize(processes);
    }
}

// The daemon's scanner itself, in the same steady state: every process is
// listed, each with where it came from (its parent and unit, read when it is
// new and again now and then), and matched to the installed apps by its
// program, script, unit, sandbox and parent.
void BM_DaemonScanRemembering(benchmark::State& state) {
    const auto sleepers = fillTo(static_cast<std::size_t>(state.range(0)));
    const auto clock = std::make_shared<halvenmoor::testing::FakeClock>();
    const auto table = std::make_shared<ProcProcessTable>(
        "/proc", ProcProcessTable::Rereading{.young = ProcProcessTable::sharedYoung,
                                             .settled = ProcProcessTable::sharedSettled,
                                             .clock = clock});
    halvenmoor::LibprocScanner scanner(
        table, std::make_shared<halvenmoor::LinuxProcessSignaller>(),
        std::make_shared<halvenmoor::BundleIDCache>(std::make_shared<halvenmoor::XdgInstalledApps>()),
        std::make_shared<halvenmoor::AppProcesses>(
            std::make_shared<halvenmoor::ProcessOrigins>("/proc", clock)));
    for (int warm = 0; warm < 10; ++warm, clock->advance(std::chrono::milliseconds(500))) {
        scanner.scan();
    }
    std::size_t listed = 0;
    for (auto _ : state) {
        clock->advance(std::chrono::milliseconds(500));
        auto running = scanner.scan();
        listed = running.size();
        benchmark::DoNotOptimize(running);
    }
    state.counters["apps"] = static_cast<double>(listed);
}

} // namespace

BENCHMARK(BM_FullScan)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppScan)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppScanRemembering)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DaemonScanRemembering)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
