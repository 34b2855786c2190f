// Reading the daemon's state file from disk with a long list in it: the
// store's whole path (read, parse, decode), and the salvaging reader a
// damaged file goes through. Both must grow in step with the list's length:
// 100k records should take well under half a second.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "HalvenmoorCore/model/StateCodec.h"
#include "daemon/FileStateStore.h"
#include "daemon/SalvagedState.h"

using namespace halvenmoor;

namespace {

DaemonState stateWithRecords(std::size_t count) {
    DaemonState state;
    const Date start = Date::fromUnix(1797327005);
    for (std::size_t i = 0; i < count; ++i) {
        // Pushed directly: appendRecord keeps only the newest 200.
        state.recentRecords.push_back(SessionRecord{Uuid::random(), "Block " + std::to_string(i % 50),
                                                    Tier::firm, start + static_cast<double>(i) * 3600,
                                                    start + static_cast<double>(i) * 3600 + 1800, i % 3 == 0,
                                                    std::nullopt});
    }
    return state;
}

// A state file of `records` records in a folder of its own.
class StateFile {
  public:
    explicit StateFile(std::size_t records) {
        std::string pattern = (std::filesystem::temp_directory_path() / "halvenmoor-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder_ = pattern;
        bytes_ = StateCodec::encode(stateWithRecords(records));
        std::ofstream(path(), std::ios::binary) << bytes_;
    }
    ~StateFile() { std::filesystem::remove_all(folder_); }

    std::filesystem::path path() const { return folder_ / "state.json"; }
    const std::string& bytes() const { return bytes_; }

  private:
    std::filesystem::path folder_;
    std::string bytes_;
};

void loadStateFile(benchmark::State& state) {
    const StateFile file(static_cast<std::size_t>(state.range(0)));
    FileStateStore store(file.path().string());
    for (auto _ : state) {
        auto loaded = store.load();
        if (!loaded || loaded->recentRecords.size() != static_cast<std::size_t>(state.range(0))) {
            state.SkipWithError("the state did not load whole");
        }
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.bytes().size()));
}
BENCHMARK(loadStateFile)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void salvageState(benchmark::State& state) {
    const std::string bytes = StateCodec::encode(stateWithRecords(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(SalvagedState::decode(bytes));
    }
}
BENCHMARK(salvageState)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
