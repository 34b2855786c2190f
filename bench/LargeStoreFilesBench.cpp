// Each store opening a file just under the size most stores read at most
// (64 MiB; the blocks read up to 60 MB, and the daemon's state more, as the
// blocks' limits allow), in the shapes that cost the most to hold: one
// object of millions of members, a long array of the smallest members, and
// deep nesting over and over. Each load runs in a process of its own, so its peak memory (VmHWM)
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
#include <unistd.h>
#include <vector>

#include "HalvenmoorCore/stores/BlocksStore.h"
#include "HalvenmoorCore/stores/HistoryStore.h"
#include "HalvenmoorCore/stores/OpenPasses.h"
#include "HalvenmoorCore/stores/SchedulesStore.h"
#include "HalvenmoorCore/stores/SettingsLockStore.h"
#include "bench/ChildCost.h"
#include "daemon/FileStateStore.h"
#include "tests/support/LargeJson.h"

using namespace halvenmoor;
using namespace halvenmoor::bench;
using testing::deepNesting;
using testing::longArray;
using testing::manyMembers;
namespace fs = std::filesystem;

namespace {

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
        const ChildCost cost = costInChild([&] {
            c.open(folder);
            return true;
        });
        if (!cost.done) {
            std::printf("%-20s %-18s %10s\n", c.file, c.shape, "failed");
            allWithin = false;
            continue;
        }
        const double seconds = cost.seconds;
        const double cpu = cost.cpuSeconds;
        const double peak = cost.peakMegabytes;
        std::printf("%-20s %-18s %10.2f %10.2f %10.0f\n", c.file, c.shape, seconds, cpu, peak);
        allWithin = allWithin && seconds <= 2.0 && peak <= 400.0;
    }
    fs::remove_all(root);
    std::printf("%s\n", allWithin ? "every file within 2 s and 400 MB" : "some file over 2 s or 400 MB");
    return allWithin ? 0 : 1;
}
