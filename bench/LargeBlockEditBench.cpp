// Editing a block of tens of thousands of sites through the real connector
// and the real app: the round trip of one add_to_block to a block of 80,000
// sites (target: 200 ms), of a create_block of 40,000 sites (target:
// 500 ms), and the slowest get_status a second client sends while such an
// edit runs (target: 200 ms). Medians of the runs, with the worst run.
//
// halvenmoor-mcp is taken from this program's folder, or from $HALVENMOOR_MCP;
// it starts the Halvenmoor executable beside it in a temporary home, past the
// first run. Each
// create_block runs in an app of its own, in a data folder of its own, so the
// file it writes holds the new block and the first-run blocks only.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/ChildProcess.h"
#include "bench/ConnectorClient.h"
#include "bench/HomeApps.h"
#include "bench/TemporaryHome.h"

namespace {

using namespace halvenmoor::bench;
using Clock = std::chrono::steady_clock;

// A JSON array of `count` distinct sites whose names start with `prefix`.
// The names are short: a request line holds at most 1 MiB.
std::string siteList(const std::string& prefix, int count) {
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
        std::string name;
        for (int rest = i; rest > 0 || name.empty(); rest /= 36) {
            name.insert(name.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[rest % 36]);
        }
        list += (i == 0 ? "\"" : ",\"") + prefix + name + ".de\"";
    }
    return list + "]";
}

// A connector that has been through the handshake and whose app answers.
Connector startedConnector() {
    Connector connector = Connector::start();
    connector.send(initialize);
    connector.receive();
    connector.send(toolCall(2, "get_status", "{}"));
    expectSuccess(connector.receive());
    return connector;
}

std::string home;
std::vector<double> addMs;
std::vector<double> createMs;
std::vector<double> statusMs;

// One site added to the large block, while a second client asks for the
// status again and again; the slowest of those answers is this run's.
void AddToLargeBlock(benchmark::State& state) {
    const std::string data = home + "/data-add";
    std::filesystem::create_directory(data);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    // The first call starts the app; the large block is made switched on,
    // as a chat would make it, in four calls (a line holds at most 1 MiB).
    Connector editor = startedConnector();
    Connector watcher = startedConnector();
    editor.send(toolCall(3, "create_block", R"({"name":"Large","sites":)" + siteList("a", 20000) + "}"));
    expectSuccess(editor.receive());
    for (const char* prefix : {"b", "c", "d"}) {
        editor.send(
            toolCall(4, "add_to_block", R"({"block":"Large","sites":)" + siteList(prefix, 20000) + "}"));
        expectSuccess(editor.receive());
    }
    int nextID = 10;
    for (auto _ : state) {
        const int id = ++nextID;
        const std::string line =
            toolCall(id, "add_to_block",
                     R"({"block":"Large","sites":["added)" + std::to_string(id) + R"(.example"]})");
        std::atomic<bool> editing = true;
        double slowestStatus = 0;
        std::thread asking([&] {
            int statusID = 1000000 + id * 1000;
            while (editing) {
                const auto begin = Clock::now();
                watcher.send(toolCall(++statusID, "get_status", "{}"));
                const std::string reply = watcher.receive();
                const std::chrono::duration<double, std::milli> took = Clock::now() - begin;
                expectSuccess(reply);
                slowestStatus = std::max(slowestStatus, took.count());
            }
        });
        // The asking has begun before the edit is sent.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto begin = Clock::now();
        editor.send(line);
        const std::string reply = editor.receive();
        endIteration(state, begin, addMs);
        editing = false;
        asking.join();
        statusMs.push_back(slowestStatus);
        expectSuccess(reply);
    }
    editor.process.finish();
    watcher.process.finish();
    endAppsOf(home);
}
BENCHMARK(AddToLargeBlock)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void CreateLargeBlock(benchmark::State& state) {
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string data = home + "/data-create-" + std::to_string(++run);
        std::filesystem::create_directory(data);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        Connector connector = startedConnector();
        // The app's own start (its first look at the processes, the
        // browsers and the daemon) is over before the call, as it is for
        // an app a chat finds running.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const std::string line =
            toolCall(3, "create_block", R"({"name":"Created","sites":)" + siteList("m", 40000) + "}");
        state.ResumeTiming();
        const auto begin = Clock::now();
        connector.send(line);
        const std::string reply = connector.receive();
        endIteration(state, begin, createMs);
        expectSuccess(reply);
        connector.process.finish();
        endAppsOf(home);
    }
}
BENCHMARK(CreateLargeBlock)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const TemporaryHome temporaryHome;
    home = std::getenv("HOME");
    // Past the first run, so the app's screens are made (hidden, as the
    // connector starts the app) and follow every change of the blocks.
    prepareAppHome(home, "[General]\nonboardingComplete=true\ntourSeen=true\n");

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nLarge block figures (target in brackets):\n");
    std::printf("  add_to_block, 80,000 sites, median:        %.1f ms (<= 200 ms), worst: %.1f ms\n",
                median(addMs), worst(addMs));
    std::printf("  get_status during that edit, median:       %.1f ms (<= 200 ms), worst: %.1f ms\n",
                median(statusMs), worst(statusMs));
    std::printf("  create_block, 40,000 sites, median:        %.1f ms (<= 500 ms), worst: %.1f ms\n",
                median(createMs), worst(createMs));
    return 0;
}
