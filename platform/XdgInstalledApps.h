#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/InstalledApps.h"

namespace halvenmoor {

// Desktop entries from the XDG application folders: the user's own
// ($XDG_DATA_HOME/applications) first, then each of $XDG_DATA_DIRS. The first
// file found for a desktop-file id is the one in force, so the user's entry
// hides a system entry of the same id, and a Hidden one hides it for good.
//
// The folders are read again only when one of them changed (its modification
// time), which is what installing or removing an app does.
class XdgInstalledApps final : public InstalledApps {
  public:
    // Folders, PATH and HOME from the environment.
    XdgInstalledApps();
    // The application folders in search order, the search path (PATH's
    // form) for Exec lines that name a bare program, and the home folder
    // that launcher scripts may name (empty: unknown).
    XdgInstalledApps(std::vector<std::filesystem::path> applicationDirectories, std::string searchPath,
                     std::string home = {});

    std::shared_ptr<const DesktopAppIndex> index() override;

    // $XDG_DATA_HOME/applications (default ~/.local/share/applications), then
    // <dir>/applications for each dir of $XDG_DATA_DIRS (default
    // /usr/local/share:/usr/share). Relative settings are ignored, as the XDG
    // rules ask.
    static std::vector<std::filesystem::path> applicationDirectoriesFromEnvironment();

    // The program's absolute path with symbolic links resolved: an absolute
    // name as it is, a bare name through the search path. None unless it is
    // an executable file.
    static std::optional<std::filesystem::path> resolveProgram(const std::string& program,
                                                               const std::string& searchPath);

  private:
    struct Stamp {
        std::filesystem::path directory;
        // Its modification time in seconds and nanoseconds; none unless a folder.
        std::optional<std::pair<std::int64_t, std::int64_t>> modified;
    };

    // Whether every folder stamped at the last scan is as it was.
    bool unchanged() const;
    std::shared_ptr<const DesktopAppIndex> scan(std::vector<Stamp>& stamps) const;
    // Fills in where the entry's launch leads.
    void resolve(DesktopEntry& entry) const;

    std::vector<std::filesystem::path> directories_;
    std::string searchPath_;
    std::string home_;
    std::mutex mutex_;
    std::vector<Stamp> stamps_;
    std::shared_ptr<const DesktopAppIndex> index_;
};

} // namespace halvenmoor
