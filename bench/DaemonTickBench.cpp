// CPU cost of one daemon tick while a session runs and 500 app processes are
// listed (target: at most 2 ms a tick), and proof that such a tick, which
// changes nothing, writes nothing to the store.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Uuid.h"
#include "daemon/Daemon.h"

namespace halvenmoor {
namespace {

class FixedClock final : public Clock {
  public:
    Date now() const override { return moment; }
    Date moment = Date::fromUnix(1772442000);
};

class CountingStore final : public StateStore {
  public:
    std::optional<DaemonState> load() override { return std::nullopt; }
    void save(const DaemonState&) override { ++saves; }
    std::int64_t saves = 0;
};

class NoRandom final : public RandomSource {
  public:
    std::string make(ChallengeStyle, std::int64_t) override { return "unused"; }
};

// Lists the same processes on every scan, as a quiet desktop would.
class ListScanner final : public ProcessScanner {
  public:
    explicit ListScanner(int count) {
        for (int pid = 1000; pid < 1000 + count; ++pid) {
            running.push_back(RunningApp{pid, "org.example.app" + std::to_string(pid), 1000});
        }
    }
    std::vector<RunningApp> scan() override { return running; }
    void terminate(std::int32_t) override { ++terminated; }
    std::optional<std::uint32_t> uid(std::int32_t) override { return 1000; }

    std::vector<RunningApp> running;
    std::int64_t terminated = 0;
};

struct Setup {
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::shared_ptr<CountingStore> store = std::make_shared<CountingStore>();
    std::shared_ptr<ListScanner> scanner;
    std::unique_ptr<Daemon> daemon;

    Setup(int processes, bool withSession) : scanner(std::make_shared<ListScanner>(processes)) {
        daemon = std::make_unique<Daemon>(clock, store, std::make_shared<NoRandom>(), false,
                                          std::vector<std::string>{}, scanner, Calendar("UTC", 1));
        if (withSession) {
            Block block;
            block.id = Uuid::random();
            block.name = "Focus";
            for (const char* app : {"org.example.chat", "org.example.game", "org.example.video"}) {
                block.apps.push_back(AppRule{app, app, std::nullopt});
            }
            daemon->startSession(StartSessionRequest{block, Tier::gentle, 86400}, 1000);
        }
        store->saves = 0;
    }
};

void reportQuiet(benchmark::State& state, const Setup& setup) {
    state.counters["saves"] = static_cast<double>(setup.store->saves);
    state.counters["terminated"] = static_cast<double>(setup.scanner->terminated);
    if (setup.store->saves != 0) {
        state.SkipWithError("A tick that changed nothing saved the state.");
    }
}

void BM_TickWithSessionAnd500Processes(benchmark::State& state) {
    Setup setup(static_cast<int>(state.range(0)), true);
    for (auto _ : state) {
        setup.daemon->tick();
    }
    reportQuiet(state, setup);
}
BENCHMARK(BM_TickWithSessionAnd500Processes)->Arg(500)->Unit(benchmark::kMicrosecond);

// Nothing to close: the tick returns before scanning.
void BM_TickIdle(benchmark::State& state) {
    Setup setup(500, false);
    for (auto _ : state) {
        setup.daemon->tick();
    }
    reportQuiet(state, setup);
}
BENCHMARK(BM_TickIdle)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace halvenmoor

BENCHMARK_MAIN();
