// Starting with the largest blocks file the blocks' limits allow, in its two
// shapes: the most sites (400,000 hosts of about 30 characters) and the most
// bytes (48 MB of addresses 4,000 characters long). For each, the blocks
// store opening it in a process of its own (seconds, processor seconds and
// peak memory), and the real app started by the real connector until its
// first answer (median and worst of three starts). Target: the app answers
// within 5 s of being started.
//
// halvenmoor-mcp is taken from this program's folder, or from $HALVENMOOR_MCP;
// it starts the Halvenmoor executable beside it in a temporary home.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HalvenmoorCore/stores/BlocksFile.h"
#include "HalvenmoorCore/stores/BlocksStore.h"
#include "bench/ChildCost.h"
#include "bench/ChildProcess.h"
#include "bench/ConnectorClient.h"
#include "bench/HomeApps.h"
#include "bench/TemporaryHome.h"

using namespace halvenmoor;
using namespace halvenmoor::bench;
namespace fs = std::filesystem;

namespace {

// The blocks of a file at the limits: one locked block that fills it, and
// the blocks of a first run beside it.
std::vector<Block> largestBlocks(bool longEntries) {
    Block block;
    block.id = Uuid::random();
    block.name = "Import";
    block.isEnabled = true;
    block.lock = BlockLock::timer(Date::now() + 36000);
    std::vector<Block> blocks = premadeBlocks({});
    for (Block& premade : blocks) {
        premade = expandingPresets(premade, {});
    }
    const auto full = [&] {
        std::vector<Block> all = blocks;
        all.push_back(block);
        return all;
    };
    if (longEntries) {
        const auto entry = [](std::size_t i) {
            std::string text = "url:" + std::to_string(i) + "-";
            text.resize(4000, 'a');
            return WebsiteRule{text, false};
        };
        block.websites = {entry(0)};
        const std::size_t base = BlocksFile::footprint(full()).bytes;
        block.websites.push_back(entry(1));
        const std::size_t perEntry = BlocksFile::footprint(full()).bytes - base;
        while (base + block.websites.size() * perEntry <= BlocksLimits::maxBytes) {
            block.websites.push_back(entry(block.websites.size()));
        }
    } else {
        std::size_t sites = 0;
        for (const Block& premade : blocks) {
            sites += premade.websites.size();
        }
        for (std::size_t i = sites; i < BlocksLimits::maxSites; ++i) {
            block.websites.push_back({"host-" + std::to_string(i) + ".some-blocklist-site.example", false});
        }
    }
    return full();
}

// The connector started, which starts the app; the time until the app
// answers a first call.
double appStart(const std::string& home, const fs::path& data) {
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const auto begin = std::chrono::steady_clock::now();
    Connector connector = Connector::start();
    connector.send(initialize);
    connector.receive();
    connector.send(toolCall(2, "get_status", "{}"));
    expectSuccess(connector.receive());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    connector.process.finish();
    endAppsOf(home);
    return seconds;
}

} // namespace

int main() {
    const TemporaryHome temporaryHome;
    const std::string home = std::getenv("HOME");
    prepareAppHome(home, "[General]\nonboardingComplete=true\ntourSeen=true\naddedSafeSearchBlock=true\n");

    std::printf("%-22s %9s %8s %9s %9s %9s %12s %12s\n", "file", "MB", "sites", "open s", "cpu s", "peak MB",
                "app median", "app worst");
    bool within = true;
    {
        // Beside them, the app's start with the blocks of a first run.
        const fs::path data = fs::path(home) / "data-first";
        fs::create_directories(data);
        std::vector<double> starts;
        for (int run = 0; run < 3; ++run) {
            fs::remove_all(data / "Halvenmoor");
            starts.push_back(appStart(home, data));
        }
        std::printf("%-22s %9s %8s %9s %9s %9s %10.2f s %10.2f s\n", "first run", "-", "-", "-", "-", "-",
                    median(starts), worst(starts));
    }
    for (const bool longEntries : {false, true}) {
        const std::vector<Block> blocks = largestBlocks(longEntries);
        const std::string text = BlocksFile::encode(blocks);
        const fs::path data = fs::path(home) / (longEntries ? "data-bytes" : "data-sites");
        fs::create_directories(data / "Halvenmoor");
        std::ofstream(data / "Halvenmoor" / "blocks.json", std::ios::binary) << text;
        const ChildCost opened = costInChild([&] {
            BlocksStore store(data / "Halvenmoor",
                              {.domains = [](PresetID) { return std::vector<std::string>{}; }});
            return !store.held() && !store.damagedFileKept();
        });
        std::vector<double> starts;
        for (int run = 0; run < 3; ++run) {
            starts.push_back(appStart(home, data));
        }
        std::size_t sites = 0;
        for (const Block& block : blocks) {
            sites += block.websites.size();
        }
        std::printf("%-22s %9.1f %8zu %9.2f %9.2f %9.0f %10.2f s %10.2f s\n",
                    longEntries ? "most bytes" : "most sites", static_cast<double>(text.size()) / 1e6, sites,
                    opened.seconds, opened.cpuSeconds, opened.peakMegabytes, median(starts), worst(starts));
        within = within && opened.done && median(starts) <= 5.0;
    }
    std::printf("%s\n", within ? "the app answers within 5 s with the largest blocks file"
                               : "the app took longer than 5 s, or a file didn't read");
    return within ? 0 : 1;
}
