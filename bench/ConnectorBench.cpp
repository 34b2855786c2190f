// The connector's costs as an AI client sees them: how long from starting
// halvenmoor-mcp to its reply to "initialize" (target: 20 ms), the round trip
// of one tool call through the control socket to a listener that answers at
// once (target: median 2 ms), and the connector's peak memory (target: 10 MB).
//
// halvenmoor-mcp is taken from this program's folder, or from $HALVENMOOR_MCP.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "HalvenmoorCore/control/ControlListener.h"
#include "bench/ChildProcess.h"
#include "bench/ConnectorClient.h"
#include "bench/TemporaryHome.h"

namespace {

using namespace halvenmoor;
using namespace halvenmoor::bench;
using Clock = std::chrono::steady_clock;

const std::string initialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})";
const std::string toolCall =
    R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"add_to_block","arguments":{"block":"Work","sites":["example.com"]}}})";

std::vector<double> startupMs;
std::vector<double> roundTripMs;
long peakKilobytes = 0;

void StartToInitializeReply(benchmark::State& state) {
    for (auto _ : state) {
        const auto begin = Clock::now();
        Connector connector = Connector::start();
        connector.send(initialize);
        benchmark::DoNotOptimize(connector.receive());
        endIteration(state, begin, startupMs);
        connector.process.finish();
    }
}
BENCHMARK(StartToInitializeReply)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void ToolCallRoundTrip(benchmark::State& state) {
    Connector connector = Connector::start();
    connector.send(initialize);
    connector.receive();
    connector.send(R"({"jsonrpc":"2.0","id":9,"method":"tools/list"})");
    connector.receive();
    for (auto _ : state) {
        const auto begin = Clock::now();
        connector.send(toolCall);
        benchmark::DoNotOptimize(connector.receive());
        endIteration(state, begin, roundTripMs);
    }
    peakKilobytes = std::max(peakKilobytes, connector.process.statusKilobytes("VmHWM"));
    state.counters["peak_kB"] = static_cast<double>(peakKilobytes);
    connector.process.finish();
}
BENCHMARK(ToolCallRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const TemporaryHome home;
    ControlListener app(ControlChannel::defaultPath(),
                        [](ControlChannel::Request request, ControlListener::Respond respond) {
                            respond(ControlChannel::Reply{true, "Added to " + request.tool + "."});
                        });
    app.start();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app.stop();

    std::printf("\nConnector figures (target in brackets):\n");
    std::printf("  start to initialize reply, median: %.2f ms (<= 20 ms), worst: %.2f ms\n",
                median(startupMs), worst(startupMs));
    std::printf("  tools/call round trip, median:     %.3f ms (<= 2 ms)\n", median(roundTripMs));
    std::printf("  connector peak memory (VmHWM):     %.1f MB (<= 10 MB)\n", peakKilobytes / 1024.0);
    return 0;
}
