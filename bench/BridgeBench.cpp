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
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "HalvenmoorCore/support/DataDirectory.h"
#include "HalvenmoorCore/support/FileDescriptor.h"
#include "HalvenmoorCore/support/MessageFrameReader.h"
#include "HalvenmoorCore/support/UnixSocket.h"

extern char** environ;

namespace {

using namespace halvenmoor;
using Clock = std::chrono::steady_clock;

std::string bridgePath() {
    if (const char* path = std::getenv("HALVENMOOR_BRIDGE")) {
        return path;
    }
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "halvenmoor-bridge").string();
}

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
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    FileDescriptor connection; // the app's end
    MessageFrameReader fromBridge;
    MessageFrameReader toBrowser;

    // Starts the bridge and waits until it relays the app's first request.
    static Bridge start() {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            std::abort();
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string path = bridgePath();
        char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
        Bridge bridge;
        if (::posix_spawn(&bridge.pid, path.c_str(), &actions, nullptr, argv, environ) != 0) {
            std::fprintf(stderr, "couldn't start %s\n", path.c_str());
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        bridge.in = in[1];
        bridge.out = out[0];
        bridge.connection.reset(::accept4(app->fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
        bridge.request();
        return bridge;
    }

    void request() {
        if (sendFully(connection.get(), *encodeFrame(R"({"id":1,"call":"windows"})"))) {
            std::abort();
        }
        benchmark::DoNotOptimize(readMessage(out, toBrowser));
    }

    void answer() {
        const std::string reply = *encodeFrame(
            R"({"id":1,"windows":[{"id":1,"incognito":false,"tabs":["https://example.com/"]}]})");
        if (writeFully(in, reply)) {
            std::abort();
        }
        benchmark::DoNotOptimize(readMessage(connection.get(), fromBridge));
    }

    // A line of /proc/<pid>/status, in kB.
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

    void finish() {
        ::close(in);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(out);
    }
};

std::vector<double> startupMs;
std::vector<double> roundTripMs;
long residentKilobytes = 0;
long peakKilobytes = 0;

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void StartToFirstRelay(benchmark::State& state) {
    for (auto _ : state) {
        const auto begin = Clock::now();
        Bridge bridge = Bridge::start();
        const std::chrono::duration<double> elapsed = Clock::now() - begin;
        state.SetIterationTime(elapsed.count());
        startupMs.push_back(elapsed.count() * 1000);
        bridge.finish();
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
        const std::chrono::duration<double> elapsed = Clock::now() - begin;
        state.SetIterationTime(elapsed.count());
        roundTripMs.push_back(elapsed.count() * 1000);
    }
    residentKilobytes = bridge.statusKilobytes("VmRSS");
    peakKilobytes = bridge.statusKilobytes("VmHWM");
    state.counters["rss_kB"] = static_cast<double>(residentKilobytes);
    bridge.finish();
}
BENCHMARK(RequestRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    char folder[] = "/tmp/hm-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        return 1;
    }
    ::setenv("XDG_DATA_HOME", folder, 1);
    ::setenv("HOME", folder, 1);
    PrivateSocket listening = listenPrivately(browserSocketPath().string(), 8);
    app = &listening;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);

    std::printf("\nBridge figures (target in brackets):\n");
    std::printf("  start to first relayed request, median: %.2f ms (<= 20 ms), worst: %.2f ms\n",
                median(startupMs),
                startupMs.empty() ? 0.0 : *std::max_element(startupMs.begin(), startupMs.end()));
    std::printf("  request and reply round trip, median:   %.3f ms\n", median(roundTripMs));
    std::printf("  resident size while relaying (VmRSS):   %.1f MB (<= 5 MB), peak (VmHWM) %.1f MB\n",
                residentKilobytes / 1024.0, peakKilobytes / 1024.0);
    return 0;
}
