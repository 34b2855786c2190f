// The block page server's work per request: reading a browser's request
// head, and serving the page from its cached parts (one random pick and one
// concatenation) with its response head; building the parts anew, which
// happens only when the language, reason or goals change.
//
// With "--serve PORT SECONDS" the program instead runs the real server on
// 127.0.0.1:PORT for that long (or until SIGINT or SIGTERM) and then prints
// how many pages it served and the most connections it held open at once;
// scripts/bench-block-page drives it with wrk.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "HalvenmoorCore/web/BlockPage.h"
#include "HalvenmoorCore/web/BlockPageRequest.h"
#include "platform/BlockPageServer.h"

using namespace halvenmoor;

namespace {

// What Chromium sends when a tab is sent to the block page.
constexpr std::string_view navigation =
    "GET /?site=www.example-video-site.com&block=Social%20media&opens=2 HTTP/1.1\r\n"
    "Host: 127.0.0.1:47821\r\n"
    "Connection: keep-alive\r\n"
    "sec-ch-ua: \"Chromium\";v=\"120\", \"Not?A_Brand\";v=\"8\"\r\n"
    "sec-ch-ua-mobile: ?0\r\n"
    "sec-ch-ua-platform: \"Linux\"\r\n"
    "Upgrade-Insecure-Requests: 1\r\n"
    "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36\r\n"
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,image/apng,*/*;"
    "q=0.8,application/signed-exchange;v=b3;q=0.7\r\n"
    "Sec-Fetch-Site: none\r\n"
    "Sec-Fetch-Mode: navigate\r\n"
    "Sec-Fetch-User: ?1\r\n"
    "Sec-Fetch-Dest: document\r\n"
    "Accept-Encoding: gzip, deflate, br\r\n"
    "Accept-Language: en-GB,en;q=0.9\r\n"
    "\r\n";

// The installed verses and quotes, a reason and two goals, and a logo of
// the size the app's is.
class BenchContent final : public BlockPageContent {
  public:
    Inputs inputs() override { return {false, "Time for what matters", {"focus", "quran"}}; }
    Texts texts(bool, const std::vector<OnboardingGoal>&) override {
        return {"Blocked by Halven Moor",
                "Opens left today:", "Use one from the Halven Moor icon in the menu bar.",
                "For Focused time  \u00b7  Qur'an"};
    }
    const std::vector<Verse>& verses() override { return Verses::all(); }
    const std::vector<OnboardingQuote>& quotes() override { return OnboardingQuote::all(); }
};

const std::string logo(9000, 'A');

void ReadRequest(benchmark::State& state) {
    for (auto _ : state) {
        BlockPageRequest request(47821);
        benchmark::DoNotOptimize(request.append(navigation));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * navigation.size()));
}
BENCHMARK(ReadRequest);

void ServeCachedPage(benchmark::State& state) {
    BlockPage page(std::make_unique<BenchContent>(), logo);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string response = BlockPage::response(BlockPageAnswer::page, page.page());
        bytes = response.size();
        benchmark::DoNotOptimize(response.data());
    }
    state.counters["response_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(ServeCachedPage);

void BuildParts(benchmark::State& state) {
    BenchContent content;
    const auto inputs = content.inputs();
    const auto texts = content.texts(false, {});
    for (auto _ : state) {
        benchmark::DoNotOptimize(BlockPage::build(inputs, texts, content.verses(), content.quotes(), logo));
    }
    state.counters["sections"] = static_cast<double>(content.verses().size() + content.quotes().size());
}
BENCHMARK(BuildParts)->Unit(benchmark::kMicrosecond);

std::atomic<bool> stop{false};

int serve(int port, int seconds) {
    std::atomic<long> served{0};
    BlockPageServer::Options options;
    options.firstPort = static_cast<std::uint16_t>(port);
    options.portCount = 1;
    BlockPageServer server(
        std::make_unique<BlockPage>(std::make_unique<BenchContent>(), logo), [&] { ++served; }, options);
    server.start();
    std::signal(SIGINT, [](int) { stop = true; });
    std::signal(SIGTERM, [](int) { stop = true; });
    for (int tenths = 0; tenths < seconds * 10 && !stop; ++tenths) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (tenths == 20 && !server.port()) {
            std::fprintf(stderr, "block page server: port %d is taken\n", port);
            return 1;
        }
    }
    std::printf("pages served: %ld\npeak open connections: %zu (cap %zu)\n", served.load(),
                server.peakConnections(), options.maxConnections);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--serve") {
        return serve(std::atoi(argv[2]), std::atoi(argv[3]));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
