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
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "HalvenmoorCore/control/ControlListener.h"

extern char** environ;

namespace {

using namespace halvenmoor;
using Clock = std::chrono::steady_clock;

std::string connectorPath() {
    if (const char* path = std::getenv("HALVENMOOR_MCP")) {
        return path;
    }
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "halvenmoor-mcp").string();
}

struct Connector {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    std::string pending;

    static Connector start() {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            std::abort();
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string path = connectorPath();
        char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
        Connector connector;
        if (::posix_spawn(&connector.pid, path.c_str(), &actions, nullptr, argv, environ) != 0) {
            std::fprintf(stderr, "couldn't start %s\n", path.c_str());
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        connector.in = in[1];
        connector.out = out[0];
        return connector;
    }

    void send(const std::string& line) {
        const std::string data = line + "\n";
        if (::write(in, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
            std::abort();
        }
    }

    std::string receive() {
        for (;;) {
            const auto feed = pending.find('\n');
            if (feed != std::string::npos) {
                std::string line = pending.substr(0, feed);
                pending.erase(0, feed + 1);
                return line;
            }
            char buffer[65536];
            const ssize_t got = ::read(out, buffer, sizeof buffer);
            if (got <= 0) {
                std::fprintf(stderr, "the connector ended early\n");
                std::exit(1);
            }
            pending.append(buffer, static_cast<std::size_t>(got));
        }
    }

    // VmHWM of /proc/<pid>/status, in kB.
    long peakKilobytes() const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmHWM:", 0) == 0) {
                return std::strtol(line.c_str() + 6, nullptr, 10);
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

const std::string initialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})";
const std::string toolCall =
    R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"add_to_block","arguments":{"block":"Work","sites":["example.com"]}}})";

std::vector<double> startupMs;
std::vector<double> roundTripMs;
long peakKilobytes = 0;

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void StartToInitializeReply(benchmark::State& state) {
    for (auto _ : state) {
        const auto begin = Clock::now();
        Connector connector = Connector::start();
        connector.send(initialize);
        benchmark::DoNotOptimize(connector.receive());
        const std::chrono::duration<double> elapsed = Clock::now() - begin;
        state.SetIterationTime(elapsed.count());
        startupMs.push_back(elapsed.count() * 1000);
        connector.finish();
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
        const std::chrono::duration<double> elapsed = Clock::now() - begin;
        state.SetIterationTime(elapsed.count());
        roundTripMs.push_back(elapsed.count() * 1000);
    }
    peakKilobytes = std::max(peakKilobytes, connector.peakKilobytes());
    state.counters["peak_kB"] = static_cast<double>(peakKilobytes);
    connector.finish();
}
BENCHMARK(ToolCallRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    char folder[] = "/tmp/hm-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        return 1;
    }
    ::setenv("XDG_DATA_HOME", folder, 1);
    ::setenv("HOME", folder, 1);
    ControlListener app(ControlChannel::defaultPath(),
                        [](ControlChannel::Request request, ControlListener::Respond respond) {
                            respond(ControlChannel::Reply{true, "Added to " + request.tool + "."});
                        });
    app.start();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app.stop();
    std::filesystem::remove_all(folder);

    std::printf("\nConnector figures (target in brackets):\n");
    std::printf("  start to initialize reply, median: %.2f ms (<= 20 ms), worst: %.2f ms\n",
                median(startupMs),
                startupMs.empty() ? 0.0 : *std::max_element(startupMs.begin(), startupMs.end()));
    std::printf("  tools/call round trip, median:     %.3f ms (<= 2 ms)\n", median(roundTripMs));
    std::printf("  connector peak memory (VmHWM):     %.1f MB (<= 10 MB)\n", peakKilobytes / 1024.0);
    return 0;
}
