// Website blocking against the real app and a real headless Chromium, set up
// as in the end-to-end test: the app in --background with a temporary home
// whose session blocks "blocked.test", the extension and its bridge
// connected, the test's sites mapped to a loopback server, the tabs watched
// through DevTools over pipes.
//
// NavigationToBlockPage: from the moment a tab is told to load a blocked
// address (as typing it does) to the tab showing the block page, over 50
// trials; counters p50_ms, p95_ms (the target is at most 100) and max_ms, and
// shown_trials: in how many the blocked page's own script ran (its content
// was shown) before the tab left it, and asked_trials: in how many the
// blocked page was asked of its server at all.
// NavigationToAllowedPage: the same for a page that is not blocked, the
// browser's and the measure's own share of the figures above.
// IdleWithConnectedBrowser: the app's CPU time (utime + stime of
// /proc/<pid>/stat) while the browser stays connected with an allowed tab and
// a tab on the block page, over HALVENMOOR_IDLE_SECONDS (60 by default), as a
// share of one core ("cpu_percent"; the target is at most 0.5), and each
// thread's share by its name, from the scheduler's count in nanoseconds.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/browser/NativeHostInstaller.h"
#include "tests/support/HeadlessChromium.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/RunningSession.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;

// The app, its session and the connected browser, made once for both
// benchmarks and ended when the program ends.
class Setup {
  public:
    Setup() {
        for (const char* name : {"home", "data/Halvenmoor", "config", "run"}) {
            std::filesystem::create_directories(folder_ / name);
        }
        std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);
        Block block;
        block.id = Uuid::random();
        block.name = "Focus";
        block.websites = {WebsiteRule{"blocked.test", false}};
        block.isEnabled = true;
        if (testing::writeRunningSession(block, 3600, folder_ / "data/Halvenmoor/state.json")) {
            throw std::runtime_error("could not write the state");
        }

        std::vector<std::string> argv{HALVENMOOR_APP_PATH, "--background"};
        std::vector<std::string> env = testing::environmentWith(environment());
        std::erase_if(env, [](const std::string& entry) {
            return entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
                   entry.starts_with("HALVENMOOR_RESOURCES=");
        });
        auto argvPointers = testing::pointers(argv);
        auto envPointers = testing::pointers(env);
        if (::posix_spawn(&app_, argv[0].c_str(), nullptr, nullptr, argvPointers.data(),
                          envPointers.data()) != 0 ||
            !testing::eventually(
                [&] { return std::filesystem::exists(folder_ / "data/Halvenmoor/browsers.sock"); }, 20s)) {
            throw std::runtime_error("the app did not start");
        }
        const std::filesystem::path extension =
            std::filesystem::path(HALVENMOOR_SOURCE_DIR) / "browser-extension" / "chromium";
        const NativeHostInstaller installer(
            {folder_ / "home", folder_ / "config", HALVENMOOR_BRIDGE_PATH, extension});
        const auto connected = installer.connect("org.chromium.Chromium");
        if (!connected || connected->error) {
            throw std::runtime_error("could not connect Chromium");
        }
        if (!testing::HeadlessChromium::program()) {
            throw std::runtime_error("Chromium is not installed: run scripts/install-deps");
        }
        const std::string port = std::to_string(pages_.port());
        browser_ = std::make_unique<testing::HeadlessChromium>(
            folder_ / "config" / "chromium", extension, environment(), std::vector<std::string>{},
            std::vector<std::string>{"--host-resolver-rules=MAP blocked.test 127.0.0.1:" + port +
                                         ",MAP open.test 127.0.0.1:" + port,
                                     "--disable-features=HttpsUpgrades,HttpsFirstBalancedModeAutoEnable"});
        // Wait until the bridge is connected: the first blocked tab lands.
        if (!timeToBlockPage("http://blocked.test/first", 60s)) {
            throw std::runtime_error("the first blocked tab never reached the block page");
        }
    }

    ~Setup() {
        browser_.reset();
        ::kill(app_, SIGTERM);
        ::waitpid(app_, nullptr, 0);
    }

    // Seconds from the tab opened on `url` to the tab on the block page;
    // nothing when it doesn't get there within `limit`.
    std::optional<double> timeToBlockPage(const std::string& url, std::chrono::seconds limit) {
        const std::string id = browser_->open(url);
        const auto opened = std::chrono::steady_clock::now();
        if (id.empty()) {
            return std::nullopt;
        }
        const auto seconds = untilBlockPage(id, opened, limit);
        browser_->close(id);
        return seconds;
    }

    // Seconds from `start` to tab `id` showing the block page; nothing when
    // it doesn't within `limit`.
    std::optional<double> untilBlockPage(const std::string& id, std::chrono::steady_clock::time_point start,
                                         std::chrono::seconds limit) {
        return untilAddress(id, start, limit, "http://127.0.0.1:");
    }

    // Seconds from `start` to tab `id` showing an address that starts with
    // `prefix`; nothing when it doesn't within `limit`.
    std::optional<double> untilAddress(const std::string& id, std::chrono::steady_clock::time_point start,
                                       std::chrono::seconds limit, const std::string& prefix) {
        while (std::chrono::steady_clock::now() - start < limit) {
            if (browser_->address(id).starts_with(prefix)) {
                return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
            // Asking without a pause keeps the browser busy answering, which
            // slows what is measured.
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }

    testing::HeadlessChromium& browser() { return *browser_; }
    const testing::LoopbackServer& pages() const { return pages_; }
    pid_t app() const { return app_; }

  private:
    // The app sees only the processes this program starts.
    std::vector<std::string> environment() const {
        return {"HOME=" + (folder_ / "home").string(),
                "XDG_DATA_HOME=" + (folder_ / "data").string(),
                "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
                "XDG_RUNTIME_DIR=" + (folder_ / "run").string(),
                "QT_QPA_PLATFORM=offscreen",
                "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus",
                "HALVENMOOR_PROCESS_SCOPE=" + std::to_string(::getpid())};
    }

    testing::TempFolder folder_;
    testing::LoopbackServer pages_{testing::LoopbackServer::titledPage};
    pid_t app_ = -1;
    std::unique_ptr<testing::HeadlessChromium> browser_;
};

Setup& setup() {
    static Setup made;
    return made;
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// One tab, on an allowed page, told again and again to load `host` + a path
// of its own; each trial is timed until the tab shows an address starting
// with what `landing` gives for that address, then `after` is told the path.
// The counters p50_ms, p95_ms and max_ms; false when a trial failed.
bool timeNavigations(benchmark::State& state, const std::string& host,
                     const std::function<std::string(const std::string& address)>& landing,
                     const std::function<void(const std::string& path)>& after) {
    Setup& made = setup();
    const std::string tab = made.browser().open("http://open.test/start");
    if (tab.empty() || !testing::eventually([&] { return made.pages().requests("/start") > 0; }, 30s)) {
        state.SkipWithError("the tab never opened");
        return false;
    }
    std::vector<double> samples;
    int trial = 0;
    for (auto _ : state) {
        const std::string path = "/trial-" + std::to_string(++trial);
        const std::string address = host + path;
        const auto start = std::chrono::steady_clock::now();
        if (!made.browser().navigate(tab, address)) {
            state.SkipWithError("the tab can't be told where to go");
            return false;
        }
        const auto seconds = made.untilAddress(tab, start, 30s, landing(address));
        if (!seconds) {
            state.SkipWithError("a tab never got where it should");
            return false;
        }
        samples.push_back(*seconds);
        state.SetIterationTime(*seconds);
        // The page asks for <path>/alive as soon as its script runs.
        std::this_thread::sleep_for(200ms);
        after(path);
    }
    made.browser().close(tab);
    state.counters["p50_ms"] = percentile(samples, 0.50) * 1000;
    state.counters["p95_ms"] = percentile(samples, 0.95) * 1000;
    state.counters["max_ms"] = percentile(samples, 1.0) * 1000;
    return true;
}

void NavigationToBlockPage(benchmark::State& state) {
    const testing::LoopbackServer& pages = setup().pages();
    int shown = 0;
    int asked = 0;
    const bool done = timeNavigations(
        state, "http://blocked.test", [](const std::string&) { return std::string("http://127.0.0.1:"); },
        [&](const std::string& path) {
            shown += pages.requests(path + "/alive") > 0 ? 1 : 0;
            asked += pages.requests(path) > 0 ? 1 : 0;
        });
    if (done) {
        state.counters["shown_trials"] = shown;
        state.counters["asked_trials"] = asked;
    }
}
BENCHMARK(NavigationToBlockPage)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same measure for a page that is not blocked: what the browser and the
// look through DevTools take by themselves, to read the figures above by.
void NavigationToAllowedPage(benchmark::State& state) {
    timeNavigations(
        state, "http://open.test", [](const std::string& address) { return address; },
        [](const std::string&) {});
}
BENCHMARK(NavigationToAllowedPage)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

// utime + stime of the process, in seconds.
double cpuSecondsOf(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The fields after the name, which may hold spaces, start after its ")".
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index) {
        if (index == 14 || index == 15) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Each thread's time run in seconds, summed by thread name.
std::map<std::string, double> threadSecondsOf(pid_t pid) {
    std::map<std::string, double> seconds;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::string name;
        double nanoseconds = 0;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (std::ifstream(task.path() / "schedstat") >> nanoseconds && !name.empty()) {
            seconds[name] += nanoseconds / 1e9;
        }
    }
    return seconds;
}

void IdleWithConnectedBrowser(benchmark::State& state) {
    const char* configured = std::getenv("HALVENMOOR_IDLE_SECONDS");
    const int seconds = configured != nullptr ? std::atoi(configured) : 60;
    Setup& made = setup();
    const std::string allowed = made.browser().open("http://open.test/allowed");
    const std::string blocked = made.browser().open("http://blocked.test/resting");
    if (!testing::eventually([&] { return made.browser().address(blocked).starts_with("http://127.0.0.1:"); },
                             30s)) {
        state.SkipWithError("the blocked tab never reached the block page");
        return;
    }
    double share = 0;
    for (auto _ : state) {
        const double before = cpuSecondsOf(made.app());
        const auto threadsBefore = threadSecondsOf(made.app());
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        share = (cpuSecondsOf(made.app()) - before) / wall * 100;
        for (const auto& [name, after] : threadSecondsOf(made.app())) {
            const auto was = threadsBefore.find(name);
            const double ran = after - (was == threadsBefore.end() ? 0 : was->second);
            if (ran > 0) {
                state.counters[name] = ran / wall * 100;
            }
        }
    }
    state.counters["cpu_percent"] = share;
    made.browser().close(allowed);
    made.browser().close(blocked);
}
BENCHMARK(IdleWithConnectedBrowser)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace halvenmoor

BENCHMARK_MAIN();
