// Costs of the web rules on the browser blocker's hot path: one decision of
// the web block policy (reading the address included), one host looked up in
// the hashed adult list, and compiling a large block.
//
// Usage: WebPolicyBench [FOLDER] [--benchmark_...]
//   FOLDER holds sites.txt, exceptions.txt and urls.txt, one entry per line.
//   The sites and exceptions become one block's websites (with the adult
//   filter and SafeSearch on); the program prints the median decision time
//   over the addresses of urls.txt and how many of them it blocked, then runs
//   the benchmarks as usual.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "HalvenmoorCore/support/Resources.h"
#include "HalvenmoorCore/web/AdultList.h"
#include "HalvenmoorCore/web/RuleCompiler.h"
#include "HalvenmoorCore/web/WebBlockPolicy.h"

using namespace halvenmoor;

namespace {

// A small deterministic generator (the same numbers on every machine).
class Generator {
  public:
    explicit Generator(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // SplitMix64: the state moves by a fixed odd step and the mixing works on a copy, so the
        // sequence depends on the seed alone. The unsigned arithmetic is meant to wrap. Changing a
        // constant or the order of the draws changes every generated block and address, and
        // figures can no longer be compared with earlier runs.
        state_ += 0x9e3779b97f4a7c15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to bound - 1. The bound must not be zero, since the remainder would then divide by
    // zero.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
    // The list must hold at least one item, because its size becomes the bound. The reference
    // points into the list and lasts only as long as the list does.
    template <class T> const T& pick(const std::vector<T>& items) { return items[below(items.size())]; }

  private:
    std::uint64_t state_;
};

const std::vector<std::string> words{
    "news",   "daily",  "world",   "tech",    "games",   "market", "travel", "recipes", "sports", "movies",
    "music",  "garden", "science", "finance", "weather", "photo",  "forum",  "health",  "books",  "cars",
    "family", "design", "code",    "stream",  "shop",    "deals",  "local",  "city",    "review", "guide"};
const std::vector<std::string> endings{"com", "org", "net", "io", "co.uk", "de", "fr", "info", "tv", "app"};

// Two words, a number below 1000 and an ending, such as "newsgarden417.co.uk". Nothing prevents
// the same host from coming up twice.
std::string hostName(Generator& random) {
    return random.pick(words) + random.pick(words) + std::to_string(random.below(1000)) + "." +
           random.pick(endings);
}

// Joins the pieces with slashes, and about one in three gets a number, as in "/news/travel-5120".
// Zero pieces give "/", so a path is never empty.
std::string pathOf(Generator& random, std::size_t pieces) {
    std::string path;
    for (std::size_t i = 0; i < pieces; ++i) {
        path += "/" + random.pick(words);
        if (random.below(3) == 0) {
            path += "-" + std::to_string(random.below(100000));
        }
    }
    return path.empty() ? "/" : path;
}

// A block of `size` entries of every kind, mostly hosts, with a few
// exceptions, one of them an allowed video channel.
Block makeBlock(std::size_t size, std::vector<std::string>& blockedHosts, std::uint64_t seed) {
    Generator random(seed);
    Block block;
    block.name = "Focus";
    block.isEnabled = true;
    block.safeSearch = true;
    block.presets = {PresetID::adult};
    // These two entries come before the loop and count towards the size, so a size below two still
    // gives two. The second is the exception that the channel "gooddocs" of cachedChannel can
    // meet.
    block.websites.push_back({"youtube.com", false});
    block.websites.push_back({"youtube.com/@gooddocs", true});
    while (block.websites.size() < size) {
        // Out of 20: 13 plain hosts, 2 hosts with a path, and one each of search phrase, word,
        // address text, exception and wildcard ending. Each branch adds exactly one entry, which
        // is what makes the loop end at the exact size.
        std::size_t kind = random.below(20);
        if (kind < 13) {
            std::string host = hostName(random);
            // Only hosts blocked whole are handed back. Those blocked under one path are left out,
            // since makeAddresses puts paths of its own on the hosts it gets.
            blockedHosts.push_back(host);
            block.websites.push_back({host, false});
        } else if (kind < 15) {
            block.websites.push_back({hostName(random) + pathOf(random, 1 + random.below(2)), false});
        } else if (kind < 16) {
            block.websites.push_back({"search:" + random.pick(words) + " " + random.pick(words), false});
        } else if (kind < 17) {
            block.websites.push_back({"word:" + random.pick(words), false});
        } else if (kind < 18) {
            block.websites.push_back(
                {"url:" + random.pick(words) + "-" + std::to_string(random.below(100)), false});
        } else if (kind < 19 && !blockedHosts.empty()) {
            // An exception for a subdomain of a host blocked earlier. While no host has been
            // recorded yet, this kind falls through to the wildcard below, which keeps pick from
            // drawing on an empty list.
            block.websites.push_back({"help." + random.pick(blockedHosts), true});
        } else {
            block.websites.push_back({"*." + std::string(random.below(2) ? "zip" : "xyz"), false});
        }
    }
    return block;
}

// 10,000 real-looking addresses: blocked sites, open sites, searches,
// video pages, long and international addresses.
std::vector<std::string> makeAddresses(const std::vector<std::string>& blockedHosts, std::size_t count) {
    // A seed apart from the block's, so the addresses depend on the block only through the hosts
    // passed in.
    Generator random(42);
    const std::vector<std::string> engines{
        "https://www.google.com/search?q=", "https://www.bing.com/search?q=", "https://duckduckgo.com/?q=",
        "https://search.yahoo.com/search?p=", "https://www.google.co.uk/search?hl=en&q="};
    const std::vector<std::string> international{
        "https://bücher.example/straße/ärger", "https://пример.испытание/путь/к/странице?q=поиск",
        "https://例え.テスト/パス?q=検索",     "https://مثال.إختبار/مسار?q=بحث",
        "https://münchen.de/stadtplan",        "https://zürich.ch/über-uns"};
    std::vector<std::string> addresses;
    addresses.reserve(count);
    while (addresses.size() < count) {
        // Out of 100: 25 blocked hosts, 30 freshly made hosts, 15 searches, 12 video pages, 8 long
        // addresses and 10 international ones. Changing a bound shifts the mix, and with it the
        // median and the mean.
        std::size_t kind = random.below(100);
        if (kind < 25) {
            // The caller must pass at least one blocked host, or this pick divides by zero.
            std::string host = random.pick(blockedHosts);
            addresses.push_back("https://" + std::string(random.below(2) ? "www." : "") + host +
                                pathOf(random, random.below(4)) + "?ref=" + random.pick(words));
        } else if (kind < 55) {
            addresses.push_back("https://" + hostName(random) + pathOf(random, 1 + random.below(4)) +
                                (random.below(2) ? "?id=" + std::to_string(random.below(1000000)) : ""));
        } else if (kind < 70) {
            std::string query = random.pick(words) + "+" + random.pick(words);
            // About one search in ten carries a word for the adult search test to find.
            if (random.below(10) == 0) {
                query += "+porn";
            }
            // About a third already carry the SafeSearch parameter and the rest don't, so both
            // forms are measured. It is added whichever engine was picked.
            addresses.push_back(random.pick(engines) + query + (random.below(3) == 0 ? "&safe=active" : ""));
        } else if (kind < 82) {
            static const std::vector<std::string> video{"https://www.youtube.com/watch?v=dQw4w9WgXcQ",
                                                        "https://www.youtube.com/watch?v=aBcDeFgHiJk&t=42",
                                                        "https://www.youtube.com/@GoodDocs/videos",
                                                        "https://youtu.be/dQw4w9WgXcQ",
                                                        "https://www.youtube.com/c/SomeChannel",
                                                        "https://m.youtube.com/shorts/ZyXwVuTsRqP"};
            addresses.push_back(random.pick(video));
        } else if (kind < 90) {
            std::string address = "https://" + hostName(random) + pathOf(random, 8) + "?";
            // A target of 600 to 3,599 characters. Whole name and value pairs are added until it
            // is reached, so the address may run past it by part of one pair.
            std::size_t length = 600 + random.below(3000);
            while (address.size() < length) {
                address += random.pick(words) + "=" + std::to_string(random.next()) + "&";
            }
            if (random.below(20) == 0) {
                address += std::string(8200, 'x'); // too long to read
            }
            addresses.push_back(address);
        } else {
            addresses.push_back(random.pick(international));
        }
    }
    return addresses;
}

// The browser blocker's channel cache, already warm.
YouTube::Channel cachedChannel(const std::string& ref) {
    // Answers at once from fixed values, so the timings hold no wait for a channel look-up. This
    // video belongs to the channel the block allows, the next one to a channel without an
    // exception, and any other reference has no channel.
    if (ref == "v:dQw4w9WgXcQ") {
        return YouTube::Channel::known("gooddocs");
    }
    if (ref == "v:aBcDeFgHiJk") {
        return YouTube::Channel::known("otherchannel");
    }
    return YouTube::Channel::none();
}

// The block's policy and the addresses to try on it, built together so that a quarter or so of the
// addresses name hosts the block really lists.
struct Fixture {
    std::vector<std::string> blockedHosts;
    WebBlockPolicy policy;
    std::vector<std::string> addresses;

    Fixture() {
        // Must come before makeAddresses: this call fills blockedHosts, which the addresses are
        // then drawn from.
        Block block = makeBlock(200, blockedHosts, 7);
        policy = WebBlockPolicy(std::nullopt, {block});
        addresses = makeAddresses(blockedHosts, 10000);
    }
};

// Built on the first call and kept until the program ends, so the printed figures and BM_Decide
// use the same policy and addresses. Callers fetch it before their timed loops to keep the
// building out of the results.
const Fixture& fixture() {
    static const Fixture instance;
    return instance;
}

// Times are in nanoseconds. Everything stays zero when there were no addresses to time.
struct Timing {
    double median = 0;
    double p90 = 0;
    double p99 = 0;
    std::size_t blocked = 0;
};

// Times each address on its own (the best of a few runs, so a stray
// interruption doesn't count) and summarises.
Timing timeEach(const WebBlockPolicy& policy, const std::vector<std::string>& addresses) {
    const WebBlockPolicy::ChannelFunction channel = cachedChannel;
    std::vector<double> nanos;
    nanos.reserve(addresses.size());
    Timing timing;
    for (const auto& address : addresses) {
        // Larger than any real duration, so the first run always replaces it.
        double best = 1e300;
        for (int run = 0; run < 5; ++run) {
            auto start = std::chrono::steady_clock::now();
            auto decision = policy.decide(address, channel);
            // The clock is read again before the decision is inspected or counted, so only decide
            // lies between the two readings.
            auto end = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(decision);
            best = std::min(best, std::chrono::duration<double, std::nano>(end - start).count());
            // Counted on the first run only; otherwise a blocked address would count five times.
            // An empty decision and decisions of other kinds don't count as blocked.
            if (run == 0 && decision && decision->kind() == WebBlockPolicy::Decision::Kind::block) {
                ++timing.blocked;
            }
        }
        nanos.push_back(best);
    }
    // Without this, size() - 1 below would wrap around to a huge index.
    if (nanos.empty()) {
        return timing;
    }
    std::sort(nanos.begin(), nanos.end());
    // Needs the sorted list. The position is rounded down: with 10,000 times, 0.5 gives 4999.5 and
    // so index 4999, 0.9 gives 8999 and 0.99 gives 9899. A single time serves as all three.
    auto at = [&](double fraction) { return nanos[static_cast<std::size_t>(fraction * (nanos.size() - 1))]; };
    timing.median = at(0.5);
    timing.p90 = at(0.9);
    timing.p99 = at(0.99);
    return timing;
}

void BM_Decide(benchmark::State& state) {
    const Fixture& f = fixture();
    const WebBlockPolicy::ChannelFunction channel = cachedChannel;
    std::size_t i = 0;
    for (auto _ : state) {
        auto decision = f.policy.decide(f.addresses[i], channel);
        benchmark::DoNotOptimize(decision);
        // Goes round the list in order, so the mean covers the whole mix only once at least 10,000
        // iterations have run.
        i = (i + 1) % f.addresses.size();
    }
    state.SetLabel("mean over 10,000 mixed addresses, 200-entry block, adult filter and SafeSearch on");
}
BENCHMARK(BM_Decide);

void BM_AdultListLookup(benchmark::State& state) {
    // Hosts that pass the domain and keyword tests, so every label is hashed.
    Generator random(99);
    std::vector<std::string> hosts;
    for (int i = 0; i < 1000; ++i) {
        // The extra label gives each host three labels, or four with "co.uk".
        hosts.push_back("www." + hostName(random));
    }
    const AdultKeys& keys = AdultKeys::builtIn();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(AdultList::contains(hosts[i], keys));
        i = (i + 1) % hosts.size();
    }
    state.SetLabel(std::to_string(keys.count()) + " keys");
}
BENCHMARK(BM_AdultListLookup);

void BM_Compile1000(benchmark::State& state) {
    std::vector<std::string> hosts;
    // The same size and seed as in BM_BuildPolicy1000, so both start from the same websites. The
    // presets added below come on top of the adult one makeBlock sets.
    Block block = makeBlock(1000, hosts, 11);
    block.presets.insert(PresetID::social);
    block.presets.insert(PresetID::news);
    for (auto _ : state) {
        auto snapshot = RuleCompiler::compile(block, Tier::gentle);
        benchmark::DoNotOptimize(snapshot);
    }
    state.SetLabel("1,000 websites plus two presets");
}
BENCHMARK(BM_Compile1000)->Unit(benchmark::kMillisecond);

void BM_BuildPolicy1000(benchmark::State& state) {
    std::vector<std::string> hosts;
    Block block = makeBlock(1000, hosts, 11);
    for (auto _ : state) {
        // Made and destroyed within each pass, so the time includes freeing the policy.
        WebBlockPolicy policy(std::nullopt, {block});
        benchmark::DoNotOptimize(policy);
    }
}
BENCHMARK(BM_BuildPolicy1000)->Unit(benchmark::kMillisecond);

void printDecisionFigures() {
    const Fixture& f = fixture();
    Timing timing = timeEach(f.policy, f.addresses);
    std::printf(
        "Decision per address (10,000 mixed addresses, 200-entry block, adult filter and SafeSearch on):\n"
        "  median %.0f ns, p90 %.0f ns, p99 %.0f ns; %zu blocked (target: median <= 2000 ns)\n",
        timing.median, timing.p90, timing.p99, timing.blocked);
}

void printAdultListMemory() {
    auto path = resourcePath("Presets/adult.bin");
    if (!path) {
        std::printf("Adult list: no resource file found\n");
        return;
    }
    // The keys must still be alive at the second reading, and anything else allocated between the
    // two would be counted as theirs.
    struct mallinfo2 before = mallinfo2();
    AdultKeys keys = AdultKeys::load(*path);
    struct mallinfo2 after = mallinfo2();
    // Large blocks are mapped on their own, outside the arena's count.
    double bytes = static_cast<double>(after.uordblks + after.hblkhd) -
                   static_cast<double>(before.uordblks + before.hblkhd);
    // An empty list prints 0.00 per host instead of dividing by zero.
    std::printf("Adult list: %zu distinct keys, %.0f bytes on the heap, %.2f bytes per host\n", keys.count(),
                bytes, keys.count() ? bytes / static_cast<double>(keys.count()) : 0.0);
}

// A file that can't be opened gives a message and an empty list, so the caller carries on as if it
// had no entries.
std::vector<std::string> readLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream stream(path);
    if (!stream) {
        std::fprintf(stderr, "Can't read %s.\n", path.c_str());
        return lines;
    }
    std::string line;
    while (std::getline(stream, line)) {
        // getline drops the line feed but leaves the carriage return of Windows line endings,
        // which would become part of the entry. It goes before the empty test, so a line holding
        // nothing else is skipped too.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

bool runFolder(const std::filesystem::path& folder) {
    // All three files are checked before any is read. False makes main stop with exit code 1.
    for (const char* name : {"sites.txt", "exceptions.txt", "urls.txt"}) {
        if (!std::filesystem::is_regular_file(folder / name)) {
            std::fprintf(stderr, "The folder %s has no %s.\n", folder.c_str(), name);
            return false;
        }
    }
    Block block;
    block.name = "Folder";
    block.isEnabled = true;
    block.safeSearch = true;
    block.presets = {PresetID::adult};
    for (const auto& site : readLines(folder / "sites.txt")) {
        block.websites.push_back({site, false});
    }
    for (const auto& site : readLines(folder / "exceptions.txt")) {
        block.websites.push_back({site, true});
    }
    std::vector<std::string> urls = readLines(folder / "urls.txt");
    // Built once, ahead of the timing, so the figures are for decisions alone.
    WebBlockPolicy policy(std::nullopt, {block});
    Timing timing = timeEach(policy, urls);
    std::printf("Folder %s: %zu websites, %zu addresses\n"
                "  median decision %.0f ns (p90 %.0f ns, p99 %.0f ns); blocked %zu of %zu\n",
                folder.c_str(), block.websites.size(), urls.size(), timing.median, timing.p90, timing.p99,
                timing.blocked, urls.size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // A folder argument is ours; everything else goes to the benchmark library.
    std::vector<char*> rest{argv[0]};
    std::optional<std::filesystem::path> folder;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // Only the first argument without a leading dash is the folder. A second one goes to the
        // library, which reports it as unrecognised and ends the program, though by then the
        // folder's figures are printed.
        if (!folder && !argument.starts_with("-")) {
            folder = std::filesystem::path(argument);
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (folder && !runFolder(*folder)) {
        return 1;
    }

    int restCount = static_cast<int>(rest.size());
    // Takes the flags it knows out of the list and lowers the count, so what remains afterwards is
    // what it didn't recognise.
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data())) {
        return 1;
    }
    printAdultListMemory();
    printDecisionFigures();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
