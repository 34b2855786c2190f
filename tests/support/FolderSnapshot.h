#pragma once

// What "nothing changed in a folder" compares.

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace halvenmoor::testing {

// Every entry under `folder` with its kind, size and time of change: equal
// snapshots mean nothing in it was added, removed or rewritten.
inline std::map<std::string, std::string> snapshotOf(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    std::error_code failed;
    for (fs::recursive_directory_iterator it(folder, failed), end; !failed && it != end;
         it.increment(failed)) {
        const auto status = it->symlink_status();
        std::string what = std::to_string(static_cast<int>(status.type()));
        if (fs::is_regular_file(status)) {
            what += " " + std::to_string(it->file_size()) + " " +
                    std::to_string(it->last_write_time().time_since_epoch().count());
        }
        entries[fs::relative(it->path(), folder).string()] = what;
    }
    return entries;
}

} // namespace halvenmoor::testing
