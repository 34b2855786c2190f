// The AI connector as a chat sees it, through the real connector and the
// real app: the median tools/call round trip of a read (target: 5 ms) and of
// a call that saves blocks.json (target: 20 ms), and the time from starting
// halvenmoor-mcp to its first answered tools/call while the app already runs
// (target: 50 ms).
//
// halvenmoor-mcp is taken from this program's folder, or from $HALVENMOOR_MCP;
// it starts the Halvenmoor executable beside it in a temporary home.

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

Connector* client = nullptr;
int nextID = 10;
std::vector<double> readMs;
std::vector<double> saveMs;
std::vector<double> firstCallMs;

void ReadCall(benchmark::State& state) {
    const std::string name = state.range(0) == 0 ? "get_status" : "list_blocks";
    for (auto _ : state) {
        const std::string line = toolCall(++nextID, name, "{}");
        const auto begin = Clock::now();
        client->send(line);
        const std::string reply = client->receive();
        endIteration(state, begin, readMs);
        expectSuccess(reply);
    }
}
BENCHMARK(ReadCall)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void SavingCall(benchmark::State& state) {
    for (auto _ : state) {
        const int id = ++nextID;
        const std::string line = toolCall(
            id, "add_to_block", R"({"block":"Bench","sites":["site)" + std::to_string(id) + R"(.example"]})");
        const auto begin = Clock::now();
        client->send(line);
        const std::string reply = client->receive();
        endIteration(state, begin, saveMs);
        expectSuccess(reply);
    }
}
BENCHMARK(SavingCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void StartToFirstAnsweredCall(benchmark::State& state) {
    for (auto _ : state) {
        const auto begin = Clock::now();
        Connector connector = Connector::start();
        connector.send(initialize);
        connector.send(toolCall(2, "get_status", "{}"));
        connector.receive();
        const std::string reply = connector.receive();
        endIteration(state, begin, firstCallMs);
        expectSuccess(reply);
        connector.process.finish();
    }
}
BENCHMARK(StartToFirstAnsweredCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const TemporaryHome temporaryHome;
    const std::string home = std::getenv("HOME");
    prepareAppHome(home);

    // The first call starts the app; the block the saving calls add to.
    Connector connector = Connector::start();
    client = &connector;
    connector.send(initialize);
    connector.receive();
    connector.send(toolCall(2, "create_block", R"({"name":"Bench","sites":["bench.example"]})"));
    expectSuccess(connector.receive());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    connector.process.finish();
    endAppsOf(home);

    std::printf("\nConnector and app figures (target in brackets):\n");
    std::printf("  tools/call read, median:           %.2f ms (<= 5 ms), worst: %.2f ms\n", median(readMs),
                worst(readMs));
    std::printf("  tools/call that saves, median:     %.2f ms (<= 20 ms), worst: %.2f ms\n", median(saveMs),
                worst(saveMs));
    std::printf("  connector start to first answer:   %.2f ms (<= 50 ms), worst: %.2f ms\n",
                median(firstCallMs), worst(firstCallMs));
    return 0;
}
