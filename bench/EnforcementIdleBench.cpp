// What the app's enforcement costs while nothing happens: the daemon host
// ticking a running session (a process scan every 0.5 s) and the session
// monitor reading the state every second; with the second argument 1, also
// the lock guard of a locked block, both its switches on and both its target
// apps installed, listing their processes every 0.7 s. Runs the real event
// loop for HALVENMOOR_IDLE_SECONDS (20 by default) per case and reports the
// process's CPU time as a share of one core ("cpu_percent"; the target is
// under 0.5) and each thread's share ("hm-daemon", "hm-lockguard", the main
// thread under the program's name). First argument: the number of processes
// the table is filled to (0: the machine as it is); with the third argument
// 1, a process starts and ends ten times a second all along, so that no
// listing can rely on the table being as it was.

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

#include <QCoreApplication>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "Halvenmoor/browser/BrowserBlocker.h"
#include "Halvenmoor/enforcement/DaemonClient.h"
#include "Halvenmoor/enforcement/LockGuard.h"
#include "Halvenmoor/enforcement/SessionMonitor.h"
#include "Halvenmoor/shell/SystemServices.h"
#include "HalvenmoorCore/support/Uuid.h"
#include "bench/CpuTime.h"
#include "bench/Sleepers.h"
#include "platform/ProcProcessTable.h"

extern char** environ;

namespace {

using halvenmoor::bench::Churn;
using halvenmoor::bench::Sleepers;
using halvenmoor::bench::TimedRun;
using halvenmoor::bench::timeShares;

using namespace halvenmoor;

void runFor(std::chrono::milliseconds length) {
    QEventLoop loop;
    QTimer::singleShot(length, &loop, &QEventLoop::quit);
    loop.exec();
}

void IdleEnforcement(benchmark::State& state) {
    const auto target = static_cast<std::size_t>(state.range(0));
    const std::size_t present = ProcProcessTable().list().size();
    Sleepers sleepers(target > present ? target - present : 0);
    std::optional<Churn> churn;
    if (state.range(2) != 0) {
        churn.emplace();
    }

    QTemporaryDir folder;
    const std::string data = folder.filePath("data").toStdString();
    std::filesystem::create_directories(data + "/applications");
    std::ofstream(data + "/applications/org.example.Blocked.desktop")
        << "[Desktop Entry]\nType=Application\nName=Blocked\nExec=/opt/example/blocked\n";
    const bool guarding = state.range(1) != 0;
    if (guarding) {
        // Installed, not running: each pass reads every process's program.
        std::filesystem::create_directories(data + "/bin");
        for (const std::string name : {"gnome-system-monitor", "gnome-control-center"}) {
            std::filesystem::copy_file("/bin/sleep", data + "/bin/" + name);
            std::ofstream(data + "/applications/" + name + ".desktop")
                << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << data << "/bin/" << name
                << "\n";
        }
    }
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    QSettings defaults(folder.filePath("defaults.ini"), QSettings::IniFormat);
    defaults.setValue(LockGuard::activityMonitorKey, true);
    defaults.setValue(LockGuard::systemSettingsKey, true);

    DaemonClient client(SystemServices::daemonCollaborators());
    SystemServices::startDaemon(client, std::make_shared<BrowserBlocker>());
    Block block;
    block.id = Uuid::random();
    block.name = "Focus";
    block.apps.push_back(AppRule{"org.example.Blocked", "Blocked", std::nullopt});
    client.post([block](Daemon& daemon) {
        daemon.startSession(StartSessionRequest{block, Tier::gentle, 3600},
                            static_cast<std::uint32_t>(::getuid()));
    });
    SessionMonitor monitor(client);
    monitor.start();
    auto platform = LockGuard::systemPlatform();
    platform.defaults = &defaults;
    LockGuard guard(platform);
    guard.setLocked(guarding);

    const char* configured = std::getenv("HALVENMOOR_IDLE_SECONDS");
    const auto length = std::chrono::seconds(configured ? std::atoi(configured) : 20);
    runFor(std::chrono::seconds(2)); // every loop has started and the caches are warm

    for (auto _ : state) {
        const TimedRun timed = timeShares(state, length, runFor);
        if (const auto daemon = timed.after.find("hm-daemon"); daemon != timed.after.end()) {
            // The daemon thread ticks every 0.5 s; its time per tick against the 2 ms limit.
            const auto earlier = timed.before.find("hm-daemon");
            const double spent = daemon->second - (earlier == timed.before.end() ? 0 : earlier->second);
            state.counters["daemon_ms_per_tick"] = 1000 * spent / (timed.wall / 0.5);
        }
    }
    state.counters["listed"] = static_cast<double>(ProcProcessTable().list().size());
    guard.setLocked(false);
}

BENCHMARK(IdleEnforcement)
    ->ArgsProduct({{0, 500}, {0, 1}, {0, 1}})
    ->ArgNames({"processes", "guard", "churn"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
