// The browser bridge's costs: how long from a browser starting
// halvenmoor-bridge to the bridge relaying the app's first request to the
// browser (target: 20 ms), the round trip of one request and its reply
// through the bridge, and the bridge's resident size once it relays
// (target: 5 MB).
//
// halvenmoor-bridge is taken from this program's folder, or from
// $HALVENMOOR_BRIDGE.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "HalvenmoorCore/support/DataDirectory.h"
#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/MessageFrameReader.h"
#include "HalvenmoorCore/support/UnixSocket.h"
#include "bench/ChildProcess.h"
#include "bench/TemporaryHome.h"

namespace {

using namespace halvenmoor;
using namespace halvenmoor::bench;
using Clock = std::chrono::steady_clock;

PrivateSocket* app = nullptr;

// The next message on fd; exits the benchmark when there is none.
std::string readMessage(int fd, MessageFrameReader& reader) {
    for (;;) {
        auto result = reader.next();
        if (auto* body = std::get_if<std::string>(&result)) {
            return *body;
        }
        char buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0 || std::holds_alternative<FrameError>(result)) {
            std::fprintf(stderr, "the bridge ended early\n");
            std::exit(1);
        }
        reader.append(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
}

struct Bridge {
    ChildProcess process;
    FileDescriptor connection; // the app's end
    MessageFrameReader fromBridge;
    MessageFrameReader toBrowser;

    // Starts the bridge and waits until it relays the app's first request.
    static Bridge start() {
        Bridge bridge;
        bridge.process = ChildProcess::start(siblingProgram("HALVENMOOR_BRIDGE", "halvenmoor-bridge"));
        bridge.connection.reset(::accept4(app->fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
        bridge.request();
        return bridge;
    }

    void request() {
        if (sendFully(connection.get(), *encodeFrame(R"({"id":1,"call":"windows"})"))) {
            std::abort();
        }
        benchmark::DoNotOptimize(readMessage(process.out, toBrowser));
    }

    void answer() {
        const std::string reply = *encodeFrame(
            R"({"id":1,"windows":[{"id":1,"incognito":false,"tabs":["https://example.com/"]}]})");
        if (writeFully(process.in, reply)) {
            std::abort();
        }
        benchmark::DoNotOptimize(readMessage(connection.get(), fromBridge));
    }
};

std::vector<double> startupMs;
std::vector<double> roundTripMs;
long residentKilobytes = 0;
long peakKilobytes = 0;

void StartToFirstRelay(benchmark::State& state) {
    for (auto _ : state) {
        const auto begin = Clock::now();
        Bridge bridge = Bridge::start();
        endIteration(state, begin, startupMs);
        bridge.process.finish();
    }
}
BENCHMARK(StartToFirstRelay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void RequestRoundTrip(benchmark::State& state) {
    Bridge bridge = Bridge::start();
    bridge.answer();
    for (auto _ : state) {
        const auto begin = Clock::now();
        bridge.request();
        bridge.answer();
        endIteration(state, begin, roundTripMs);
    }
    residentKilobytes = bridge.process.statusKilobytes("VmRSS");
    peakKilobytes = bridge.process.statusKilobytes("VmHWM");
    state.counters["rss_kB"] = static_cast<double>(residentKilobytes);
    bridge.process.finish();
}
BENCHMARK(RequestRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const TemporaryHome home;
    PrivateSocket listening = listenPrivately(browserSocketPath().string(), 8);
    app = &listening;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nBridge figures (target in brackets):\n");
    std::printf("  start to first relayed request, median: %.2f ms (<= 20 ms), worst: %.2f ms\n",
                median(startupMs), worst(startupMs));
    std::printf("  request and reply round trip, median:   %.3f ms\n", median(roundTripMs));
    std::printf("  resident size while relaying (VmRSS):   %.1f MB (<= 5 MB), peak (VmHWM) %.1f MB\n",
                residentKilobytes / 1024.0, peakKilobytes / 1024.0);
    return 0;
}
