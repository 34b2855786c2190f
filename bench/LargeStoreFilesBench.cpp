// Each store opening a file just under the size it reads at most (64 MiB),
// in the shapes that cost the most to hold: one object of millions of
// members, a long array of the smallest members, and deep nesting over and
// over. Each load runs in a process of its own, so its peak memory (VmHWM)
// is its own. Target: every file loads, or is set aside as damaged, within
// 2 s and a few hundred MB.
//
//   LargeStoreFilesBench [megabytes]   (default 63)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "HalvenmoorCore/stores/BlocksStore.h"
#include "HalvenmoorCore/stores/HistoryStore.h"
#include "HalvenmoorCore/stores/OpenPasses.h"
#include "HalvenmoorCore/stores/SchedulesStore.h"
#include "HalvenmoorCore/stores/SettingsLockStore.h"
#include "daemon/FileStateStore.h"
#include "tests/support/LargeJson.h"

using namespace halvenmoor;
using testing::deepNesting;
using testing::longArray;
using testing::manyMembers;
namespace fs = std::filesystem;

namespace {

long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::atol(line.c_str() + prefix.size());
        }
    }
    return -1;
}

struct Case {
    const char* file;
    const char* shape;
    std::function<std::string(std::size_t)> text;
    std::function<void(const fs::path&)> open;
};

void noPause(std::chrono::microseconds) {}

} // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 63;
    const std::size_t bytes = megabytes << 20;
    char pattern[] = "/tmp/hm-large-files-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const fs::path root = pattern;

    const auto members = [](std::size_t size) { return manyMembers(size); };
    const auto smallest = [](std::size_t size) { return longArray(size, "{}"); };
    const auto empties = [](std::size_t size) { return longArray(size, "\"\""); };
    const auto deep = [](std::size_t size) { return deepNesting(size); };
    // Real records up to the most a store holds: 120,000 sessions, a
    // lifetime of them, in 8 values each.
    const auto records = [](std::size_t) {
        std::string text = "[";
        for (int i = 0; i < 120000; ++i) {
            text += (i == 0 ? R"({"id":")" : R"(,{"id":")") + Uuid::random().text() +
                    R"(","blockName":"Deep Work","tier":"firm","startedAt":"2026-12-15T09:30:05Z",)"
                    R"("endedAt":"2026-12-15T10:00:05Z","endedEarly":false})";
        }
        return text + "]";
    };
    const auto settingsLock = [](const fs::path& folder) {
        SettingsLockStore store(folder, {.pause = noPause});
    };
    const auto opens = [](const fs::path& folder) { OpenPasses store(folder, {.pause = [](double) {}}); };
    const auto state = [](const fs::path& folder) {
        FileStateStore((folder / "state.json").string()).load();
    };
    const auto blocks = [](const fs::path& folder) { BlocksStore store(folder, {.pause = noPause}); };
    const auto schedules = [](const fs::path& folder) { SchedulesStore store(folder, {.pause = noPause}); };
    const auto history = [](const fs::path& folder) { HistoryStore store(folder, {.pause = noPause}); };
    const std::vector<Case> cases{
        {"settings-lock.json", "many members", members, settingsLock},
        {"opens.json", "many members", members, opens},
        {"state.json", "many members", members, state},
        {"state.json", "deep nesting", deep, state},
        {"blocks.json", "smallest members", smallest, blocks},
        {"blocks.json", "deep nesting", deep, blocks},
        {"schedules.json", "smallest members", smallest, schedules},
        {"history.json", "smallest members", smallest, history},
        {"history.json", "empty texts", empties, history},
        {"history.json", "120,000 records", records, history},
    };

    // Wall time suffers most from a busy machine; the processor time beside
    // it says what the load itself costs.
    std::printf("%-20s %-18s %10s %10s %10s\n", "file", "shape", "seconds", "cpu s", "peak MB");
    bool allWithin = true;
    for (const Case& c : cases) {
        const fs::path folder = root / std::to_string(&c - cases.data());
        fs::create_directories(folder);
        std::ofstream(folder / c.file, std::ios::binary) << c.text(bytes);
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            return 1;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            const auto start = std::chrono::steady_clock::now();
            c.open(folder);
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double peak = static_cast<double>(statusKilobytes("VmHWM")) / 1024.0;
            rusage used{};
            ::getrusage(RUSAGE_SELF, &used);
            const double cpu = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                               static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
            const std::string line =
                std::to_string(seconds) + " " + std::to_string(cpu) + " " + std::to_string(peak);
            [[maybe_unused]] const auto written = ::write(pipeEnds[1], line.data(), line.size());
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        char buffer[128] = {};
        [[maybe_unused]] const auto got = ::read(pipeEnds[0], buffer, sizeof buffer - 1);
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        double seconds = -1;
        double cpu = -1;
        double peak = -1;
        if (std::sscanf(buffer, "%lf %lf %lf", &seconds, &cpu, &peak) != 3) {
            std::printf("%-20s %-18s %10s\n", c.file, c.shape, "failed");
            allWithin = false;
            continue;
        }
        std::printf("%-20s %-18s %10.2f %10.2f %10.0f\n", c.file, c.shape, seconds, cpu, peak);
        allWithin = allWithin && seconds <= 2.0 && peak <= 400.0;
    }
    fs::remove_all(root);
    std::printf("%s\n", allWithin ? "every file within 2 s and 400 MB" : "some file over 2 s or 400 MB");
    return allWithin ? 0 : 1;
}
