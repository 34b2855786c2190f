#include "platform/XdgInstalledApps.h"

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

#include "HalvenmoorCore/support/DataDirectory.h"
#include "HalvenmoorCore/support/FileRead.h"
#include "HalvenmoorCore/support/Text.h"
#include "platform/AppAliases.h"
#include "platform/AppLaunch.h"

namespace halvenmoor {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t maximumEntrySize = 1 << 20;

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::optional<std::string> readEntryFile(const fs::path& path) {
    auto text = readFile(path, maximumEntrySize);
    if (!text) {
        return std::nullopt;
    }
    return *std::move(text);
}

// One stat: the daemon looks at every folder on each of its ticks.
std::optional<std::pair<std::int64_t, std::int64_t>> modificationTime(const fs::path& directory) {
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return std::pair<std::int64_t, std::int64_t>{info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

} // namespace

XdgInstalledApps::XdgInstalledApps()
    : XdgInstalledApps(
          applicationDirectoriesFromEnvironment(),
          [] {
              const char* path = std::getenv("PATH");
              return std::string(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
          }(),
          [] {
              const char* home = std::getenv("HOME");
              return std::string(home != nullptr && home[0] == '/' ? home : "");
          }()) {}

XdgInstalledApps::XdgInstalledApps(std::vector<fs::path> applicationDirectories, std::string searchPath,
                                   std::string home)
    : directories_(std::move(applicationDirectories)), searchPath_(std::move(searchPath)),
      home_(std::move(home)) {}

std::vector<fs::path> XdgInstalledApps::applicationDirectoriesFromEnvironment() {
    std::vector<fs::path> directories;
    try {
        directories.push_back(dataHome() / "applications");
    } catch (const DataDirectoryError&) {
        // Without a home folder there are only the system's entries.
    }
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string_view list =
        dataDirs != nullptr && dataDirs[0] != '\0' ? dataDirs : "/usr/local/share:/usr/share";
    while (!list.empty()) {
        const auto colon = list.find(':');
        const std::string_view item = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
        if (!item.empty() && item.front() == '/') {
            fs::path directory = fs::path(item) / "applications";
            if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
                directories.push_back(std::move(directory));
            }
        }
    }
    return directories;
}

std::optional<fs::path> XdgInstalledApps::resolveProgram(const std::string& program,
                                                         const std::string& searchPath) {
    const auto found = AppLaunch::findProgram(program, searchPath);
    if (!found) {
        return std::nullopt;
    }
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(*found, error);
    if (error) {
        return std::nullopt;
    }
    return resolved;
}

bool XdgInstalledApps::unchanged() const {
    // Asked on every scan: one stat for each folder, and nothing copied.
    return std::all_of(stamps_.begin(), stamps_.end(), [](const Stamp& stamp) {
        return modificationTime(stamp.directory) == stamp.modified;
    });
}

std::shared_ptr<const DesktopAppIndex> XdgInstalledApps::index() {
    std::lock_guard lock(mutex_);
    if (index_ && unchanged()) {
        return index_;
    }
    std::vector<Stamp> stamps;
    index_ = scan(stamps);
    stamps_ = std::move(stamps);
    return index_;
}

void XdgInstalledApps::resolve(DesktopEntry& entry) const {
    AppLaunch launch = AppLaunch::follow(entry.arguments, {searchPath_, home_, entry.workingFolder});
    entry.executables = std::move(launch.programs);
    entry.scripts = std::move(launch.scripts);
    entry.interpreters = std::move(launch.interpreters);
    entry.recognised = launch.known;
    for (const std::string_view launched : AppAliases::launchedExecutables(entry.desktopID)) {
        if (const auto program = resolveProgram(std::string(launched), searchPath_)) {
            entry.recognised = true;
            if (std::find(entry.executables.begin(), entry.executables.end(), *program) ==
                entry.executables.end()) {
                entry.executables.push_back(*program);
            }
        }
    }
    // The entry's own keys name its sandbox surely; its Exec line only likely.
    if (!entry.flatpakID) {
        entry.flatpakID = std::move(launch.flatpakID);
    }
    if (!entry.snapName) {
        entry.snapName = std::move(launch.snapName);
    }
    entry.recognised = entry.recognised || entry.flatpakID || entry.snapName;
}

std::shared_ptr<const DesktopAppIndex> XdgInstalledApps::scan(std::vector<Stamp>& stamps) const {
    std::vector<DesktopEntry> entries;
    std::unordered_set<std::string> seen;

    // Walks one folder; prefix is the id part of the subfolders above it.
    auto walk = [&](auto& self, const fs::path& directory, const std::string& prefix) -> void {
        // Stamped before it is read, so a change made while reading shows next time.
        stamps.push_back({directory, modificationTime(directory)});
        std::vector<std::pair<std::string, bool>> children; // name, is a folder
        std::error_code error;
        for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
            std::error_code typeError;
            const bool isFolder = it->symlink_status(typeError).type() == fs::file_type::directory;
            children.emplace_back(it->path().filename().string(), isFolder);
        }
        std::sort(children.begin(), children.end());
        for (const auto& [name, isFolder] : children) {
            if (isFolder) {
                self(self, directory / name, prefix + name + "-");
                continue;
            }
            std::string id = prefix + name;
            if (!endsWith(name, ".desktop") || !isValidUTF8(id) || !seen.insert(id).second) {
                continue;
            }
            const fs::path file = directory / name;
            const auto text = readEntryFile(file);
            auto entry = text ? DesktopEntry::parse(*text, std::move(id), file) : std::nullopt;
            if (!entry) {
                continue;
            }
            resolve(*entry);
            entries.push_back(std::move(*entry));
        }
    };

    for (const auto& directory : directories_) {
        walk(walk, directory, "");
    }
    return std::make_shared<const DesktopAppIndex>(std::move(entries));
}

} // namespace halvenmoor
