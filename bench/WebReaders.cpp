// The readers on the path of one browser decision: reading an address,
// normalising and matching its host against a 200-entry block, the adult
// tests and strict SafeSearch.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "HalvenmoorCore/web/AdultList.h"
#include "HalvenmoorCore/web/HostMatcher.h"
#include "HalvenmoorCore/web/HostNames.h"
#include "HalvenmoorCore/web/SafeSearch.h"
#include "HalvenmoorCore/web/SitePattern.h"
#include "HalvenmoorCore/web/WebAddress.h"

using namespace halvenmoor;

namespace {

constexpr std::string_view searchAddress =
    "https://www.google.com/search?q=weather+in+Lisbon+tomorrow&hl=en&source=hp&ei=abcDEF123&iflsig=XYZ";
constexpr std::string_view pageAddress =
    "https://news.example-site.org/world/2024/05/some-long-article-title?ref=home";

std::vector<HostRule> blockRules(std::size_t count) {
    std::vector<HostRule> rules;
    for (std::size_t i = 0; i < count; ++i) {
        rules.push_back({"blocked-site-" + std::to_string(i) + ".com", false});
    }
    rules.push_back({"open.example.org", true});
    return rules;
}

// As many keys as the shipped list holds, so the search costs what it will.
const AdultKeys& listKeys() {
    static const AdultKeys keys = [] {
        std::string bytes;
        for (int i = 0; i < 63000; ++i) {
            std::uint64_t key = AdultList::hash("listed-" + std::to_string(i) + ".test");
            for (int b = 7; b >= 0; --b) {
                bytes += static_cast<char>((key >> (8 * b)) & 0xff);
            }
        }
        return AdultKeys::fromBytes(bytes);
    }();
    return keys;
}

void readSearchAddress(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(WebAddress::read(searchAddress));
    }
}
BENCHMARK(readSearchAddress);

void readPageAddress(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(WebAddress::read(pageAddress));
    }
}
BENCHMARK(readPageAddress);

void normaliseHost(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(normalizeHost("news.example-site.org"));
    }
}
BENCHMARK(normaliseHost);

// The worst case: the host is on no list, so every entry is compared.
void shouldBlockIn200EntryBlock(benchmark::State& state) {
    auto rules = blockRules(200);
    HostMatcher matcher(rules, false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(matcher.shouldBlock("news.example-site.org"));
    }
}
BENCHMARK(shouldBlockIn200EntryBlock);

// An ordinary host of four labels through the top-level domain, keyword and
// hashed-list tests (three digests and look-ups).
void adultHostTest(benchmark::State& state) {
    const AdultKeys& keys = listKeys();
    for (auto _ : state) {
        benchmark::DoNotOptimize(AdultList::contains("www.news.example-site.org", keys));
    }
}
BENCHMARK(adultHostTest);

void adultSearchTest(benchmark::State& state) {
    WebAddress address = *WebAddress::read(searchAddress).address();
    for (auto _ : state) {
        benchmark::DoNotOptimize(AdultList::isAdultSearch(address));
    }
}
BENCHMARK(adultSearchTest);

void safeSearchRewrite(benchmark::State& state) {
    WebAddress address = *WebAddress::read(searchAddress).address();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SafeSearch::verdict(address));
    }
}
BENCHMARK(safeSearchRewrite);

void safeSearchFine(benchmark::State& state) {
    WebAddress address = *WebAddress::read(pageAddress).address();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SafeSearch::verdict(address));
    }
}
BENCHMARK(safeSearchFine);

void matchSearchWordPattern(benchmark::State& state) {
    SitePattern pattern = *SitePattern::read("word:free games");
    WebAddress address = *WebAddress::read(searchAddress).address();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pattern.matches(address));
    }
}
BENCHMARK(matchSearchWordPattern);

void readTypedSite(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(SitePattern::read("https://www.Example.org/News/Today/"));
    }
}
BENCHMARK(readTypedSite);

} // namespace

BENCHMARK_MAIN();
