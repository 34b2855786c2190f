#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/InstalledApps.h"
#include "platform/ProcessDetails.h"
#include "platform/ProcessTable.h"
#include "platform/browser/BrowserDiscovery.h"

namespace halvenmoor {

// The sandbox a browser runs in, if any. A sandboxed browser starts its
// native-messaging hosts inside the sandbox, where the app's socket isn't,
// so its extension can never reach the app.
enum class BrowserSandbox { none, flatpak, snap };

// One running browser: the main process that its helpers descend from and
// that starts its bridge. Two copies of one browser started with their own
// profiles are two running browsers.
struct RunningBrowser {
    Browser browser;
    ProcessInfo process;
    BrowserSandbox sandbox = BrowserSandbox::none;

    bool operator==(const RunningBrowser&) const = default;
};

// Tells a browser by the program itself, wherever it lies: a copied folder,
// an AppImage, a Flatpak or a Snap run the same programs under the same
// names, and a renamed one still maps the files of its engine.
class BrowserRecognition {
  public:
    // By the program's file name (and, for "chrome", the folder it lies in,
    // which tells Chromium's Snap from Google Chrome).
    static std::optional<Browser> byProgram(const std::filesystem::path& executable);

    // By the files the process maps (the text of /proc/<pid>/maps): Gecko's
    // libxul, or the resource packs of a Chromium browser. Programs built on
    // the same engines that are no browsers (mail clients, apps made of web
    // pages such as Electron or CEF ones) are left out; `electronResources`
    // tells whether the program's folder holds an Electron app. Only
    // programs outside the system's own folders (/usr, /bin, /lib …), which
    // hold browsers under their own names, are looked at this way.
    static std::optional<Browser>
    byMappedFiles(std::string_view maps, const std::filesystem::path& executable, bool electronResources);

    // Whether a browser process is one of its helpers (renderers, zygotes,
    // content processes) by its arguments.
    static bool isHelper(const std::vector<std::string>& arguments);
};

// The running browsers of one user, read from procfs. Thread-safe; each
// process is looked at once in its life, so listing again is cheap.
class RunningBrowsers {
  public:
    struct Sources {
        std::shared_ptr<const ProcessTable> processes;
        std::shared_ptr<InstalledApps> apps; // names installed browsers as their entries do; may be none
        std::filesystem::path procRoot = "/proc";
        std::uint32_t user = 0;
    };

    explicit RunningBrowsers(Sources sources);

    // The shared process table, the given apps and the current user.
    static std::shared_ptr<RunningBrowsers> system(std::shared_ptr<InstalledApps> apps);

    // Every running browser, by the pid of its main process.
    std::vector<RunningBrowser> list() const;

    // The running browser a process belongs to: the browser itself when it
    // is a main process, the one it descends from when it is a helper.
    std::optional<RunningBrowser> owning(std::int32_t pid) const;

  private:
    struct Known {
        std::string executable; // the program looked at
        std::optional<Browser> browser;
        std::optional<std::int32_t> parent;
        bool helper = false;
        BrowserSandbox sandbox = BrowserSandbox::none;
        bool settled = false; // young processes are looked at again
    };

    Known look(const ProcessInfo& process, const DesktopAppIndex* index) const;
    std::optional<Browser> recognise(const ProcessInfo& process, const DesktopAppIndex* index,
                                     bool& settled) const;
    BrowserSandbox sandboxOf(const ProcessInfo& process) const;
    // The browsers by pid, with their knowledge; lock_ held.
    std::map<std::int32_t, std::pair<ProcessInfo, Known>> browsers() const;

    // A process: its pid and start time.
    using KnownKey = std::pair<std::int32_t, std::uint64_t>;
    struct KnownHash {
        std::size_t operator()(const KnownKey& key) const noexcept {
            return std::hash<std::uint64_t>()(key.second * 4194319u + static_cast<std::uint32_t>(key.first));
        }
    };

    Sources sources_;
    ProcessDetails details_;
    mutable std::mutex lock_;
    mutable std::unordered_map<KnownKey, Known, KnownHash> known_;
    mutable std::shared_ptr<const DesktopAppIndex> knownIndex_;
};

} // namespace halvenmoor
