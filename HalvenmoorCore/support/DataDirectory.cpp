#include "HalvenmoorCore/support/DataDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvenmoor {

namespace {

std::filesystem::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    throw DataDirectoryError("Your home folder could not be found.");
}

} // namespace

std::filesystem::path dataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    return homeDirectory() / ".local" / "share";
}

std::filesystem::path dataDirectory() { return dataHome() / "Halvenmoor"; }

std::filesystem::path createDataDirectory() {
    const std::filesystem::path target = dataDirectory().lexically_normal();
    std::filesystem::path current;
    for (const auto& part : target) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) == 0) {
            // Exactly 0700, whatever the umask.
            ::chmod(current.c_str(), 0700);
        } else if (errno != EEXIST) {
            throw DataDirectoryError("The folder " + current.string() + " could not be created.");
        }
    }
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw DataDirectoryError("The data folder " + target.string() + " is not a folder.");
    }
    return target;
}

} // namespace halvenmoor
