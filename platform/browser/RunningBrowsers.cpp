#include "platform/browser/RunningBrowsers.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <set>
#include <unistd.h>

#include "platform/CurrentUser.h"
#include "platform/ProcProcessTable.h"

namespace halvenmoor {

namespace {

const Browser chromium{"org.chromium.Chromium", "Chromium"};
const Browser firefox{"org.mozilla.firefox", "Firefox"};

struct ProgramName {
    std::string_view program;
    Browser browser;
};

// The programs' own names, as their packages install them.
const std::array<ProgramName, 13> programNames{{
    {"chromium", chromium},
    {"chromium-browser", chromium},
    {"chrome", {"com.google.Chrome", "Chrome"}},
    {"msedge", {"com.microsoft.edgemac", "Edge"}},
    {"brave", {"com.brave.Browser", "Brave"}},
    {"vivaldi-bin", {"com.vivaldi.Vivaldi", "Vivaldi"}},
    {"opera", {"com.operasoftware.Opera", "Opera"}},
    {"firefox", firefox},
    {"firefox-bin", firefox},
    {"firefox-esr", firefox},
    {"firefox.real", {"org.torproject.torbrowser", "Tor Browser"}},
    {"zen", {"app.zen-browser.zen", "Zen"}},
    {"zen-bin", {"app.zen-browser.zen", "Zen"}},
}};

// Gecko programs that are no browsers.
constexpr std::array<std::string_view, 3> geckoNonBrowsers{"thunderbird", "thunderbird-bin", "betterbird"};

// How long a process may run before what it maps counts: a program maps its
// engine's files while it starts.
constexpr double settleSeconds = 2;

bool mapsFile(std::string_view maps, std::string_view name) {
    for (std::size_t at = maps.find(name); at != std::string_view::npos; at = maps.find(name, at + 1)) {
        const bool whole = at > 0 && maps[at - 1] == '/';
        const std::size_t end = at + name.size();
        // "libxul.so" also stands for a versioned "libxul.so.1".
        if (whole && (end == maps.size() || maps[end] == '\n' || maps[end] == '.' || maps[end] == ' ')) {
            return true;
        }
    }
    return false;
}

// The identity a browser of these tables has elsewhere in the system.
std::optional<Browser> tableBrowser(std::string_view id) {
    for (const auto table : {BrowserDiscovery::knownBrowsers(), BrowserDiscovery::unreadableBrowsers()}) {
        for (const auto& browser : table) {
            if (browser.id == id) {
                return browser;
            }
        }
    }
    for (const auto& named : programNames) {
        if (named.browser.id == id) {
            return named.browser;
        }
    }
    return std::nullopt;
}

// Programs the system's packages install. A browser among them goes by its
// own name; one renamed is a copy the user made, which lies elsewhere. So what
// these map is never looked at, which spares the many system programs.
bool isSystemProgram(std::string_view executable) {
    for (std::string_view folder : {"/usr/", "/bin/", "/sbin/", "/lib/", "/lib64/"}) {
        if (executable.starts_with(folder)) {
            return true;
        }
    }
    return false;
}

double secondsSinceBoot() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

std::optional<Browser> BrowserRecognition::byProgram(const std::filesystem::path& executable) {
    const std::string name = executable.filename().string();
    if (name == "chrome" && executable.parent_path().filename().string().starts_with("chromium")) {
        return chromium; // Chromium's Snap lies in .../chromium-browser/chrome
    }
    for (const auto& named : programNames) {
        if (named.program == name) {
            return named.browser;
        }
    }
    return std::nullopt;
}

std::optional<Browser> BrowserRecognition::byMappedFiles(std::string_view maps,
                                                         const std::filesystem::path& executable,
                                                         bool electronResources) {
    const std::string name = executable.filename().string();
    const auto named = byProgram(executable);
    if (mapsFile(maps, "libxul.so")) {
        if (std::ranges::find(geckoNonBrowsers, name) != geckoNonBrowsers.end()) {
            return std::nullopt;
        }
        return named ? named : firefox;
    }
    if (mapsFile(maps, "chrome_100_percent.pak") && !mapsFile(maps, "libcef.so") && !electronResources) {
        return named ? named : chromium;
    }
    return std::nullopt;
}

bool BrowserRecognition::isHelper(const std::vector<std::string>& arguments) {
    return std::ranges::any_of(arguments, [](const std::string& argument) {
        return argument.starts_with("--type=") || argument == "-contentproc";
    });
}

RunningBrowsers::RunningBrowsers(Sources sources)
    : sources_(std::move(sources)), details_(sources_.procRoot) {}

std::shared_ptr<RunningBrowsers> RunningBrowsers::system(std::shared_ptr<InstalledApps> apps) {
    return std::make_shared<RunningBrowsers>(
        Sources{ProcProcessTable::shared(), std::move(apps), "/proc", currentUserID()});
}

std::optional<Browser> RunningBrowsers::recognise(const ProcessInfo& process, const DesktopAppIndex* index,
                                                  bool& settled) const {
    const std::filesystem::path executable(process.executable);
    std::optional<Browser> browser = BrowserRecognition::byProgram(executable);
    if (!browser && !isSystemProgram(process.executable)) {
        // What a young process maps says little yet, and most processes
        // that come and go (a build's compilers) are gone before they settle.
        const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
        const double age = secondsSinceBoot() - static_cast<double>(process.startTime) / ticks;
        settled = age >= settleSeconds;
        if (!settled) {
            return std::nullopt;
        }
        std::error_code error;
        const auto resources = executable.parent_path() / "resources";
        const bool electron = std::filesystem::exists(resources / "app.asar", error) ||
                              std::filesystem::exists(resources / "default_app.asar", error) ||
                              std::filesystem::is_directory(resources / "app", error);
        browser = BrowserRecognition::byMappedFiles(details_.maps(process.pid), executable, electron);
    }
    if (!browser || index == nullptr) {
        return browser;
    }
    // An installed browser goes by the identity of its entry.
    for (const auto& id : index->bundleIDs(process.executable)) {
        if (auto known = tableBrowser(id)) {
            return known;
        }
    }
    return browser;
}

BrowserSandbox RunningBrowsers::sandboxOf(const ProcessInfo& process) const {
    if (details_.hasInRoot(process.pid, "/.flatpak-info")) {
        return BrowserSandbox::flatpak;
    }
    if (process.executable.starts_with("/snap/") ||
        details_.controlGroups(process.pid).find("/snap.") != std::string::npos) {
        return BrowserSandbox::snap;
    }
    return BrowserSandbox::none;
}

RunningBrowsers::Known RunningBrowsers::look(const ProcessInfo& process, const DesktopAppIndex* index) const {
    Known known;
    known.executable = process.executable;
    known.settled = true;
    known.browser = recognise(process, index, known.settled);
    if (known.browser) {
        known.parent = details_.parent(process.pid);
        known.helper = BrowserRecognition::isHelper(details_.arguments(process.pid));
        known.sandbox = sandboxOf(process);
    }
    return known;
}

std::map<std::int32_t, std::pair<ProcessInfo, RunningBrowsers::Known>> RunningBrowsers::browsers() const {
    const auto index = sources_.apps ? sources_.apps->index() : nullptr;
    if (index != knownIndex_) {
        known_.clear(); // installed browsers may go by other identities now
        knownIndex_ = index;
    }
    std::unordered_map<KnownKey, Known, KnownHash> seen;
    seen.reserve(known_.size());
    std::map<std::int32_t, std::pair<ProcessInfo, Known>> found;
    const auto candidates = sources_.processes->listWhere([](std::string_view executable) {
        return !isSystemProgram(executable) ||
               BrowserRecognition::byProgram(std::filesystem::path(executable));
    });
    for (auto& process : candidates) {
        if (process.uid != sources_.user) {
            continue;
        }
        const KnownKey key{process.pid, process.startTime};
        auto cached = known_.find(key);
        // A program that executes another keeps its pid and start time, so
        // the program is part of what was looked at.
        Known known = cached != known_.end() && cached->second.settled &&
                              cached->second.executable == process.executable
                          ? std::move(cached->second)
                          : look(process, index.get());
        if (known.browser) {
            found.emplace(process.pid, std::make_pair(process, known));
        }
        seen.emplace(key, std::move(known));
    }
    known_ = std::move(seen);
    return found;
}

std::vector<RunningBrowser> RunningBrowsers::list() const {
    std::lock_guard guard(lock_);
    const auto found = browsers();
    std::vector<RunningBrowser> running;
    for (const auto& [pid, entry] : found) {
        const auto& [process, known] = entry;
        const auto parent = known.parent ? found.find(*known.parent) : found.end();
        const bool child = parent != found.end() && parent->second.second.browser->id == known.browser->id;
        if (!child && !known.helper) {
            running.push_back({*known.browser, process, known.sandbox});
        }
    }
    return running;
}

std::optional<RunningBrowser> RunningBrowsers::owning(std::int32_t pid) const {
    std::lock_guard guard(lock_);
    const auto found = browsers();
    std::set<std::int32_t> visited;
    for (auto at = found.find(pid); at != found.end() && visited.insert(at->first).second;) {
        const auto& [process, known] = at->second;
        const auto parent = known.parent ? found.find(*known.parent) : found.end();
        if (parent == found.end() || parent->second.second.browser->id != known.browser->id) {
            if (known.helper) {
                return std::nullopt; // a helper whose browser is gone
            }
            return RunningBrowser{*known.browser, process, known.sandbox};
        }
        at = parent;
    }
    return std::nullopt;
}

} // namespace halvenmoor
