#include "HalvenmoorCore/support/DataDirectory.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "HalvenmoorCore/support/PrivateFolder.h"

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

std::filesystem::path dataDirectory() {
    return dataHome() / "Halvenmoor";
}

std::filesystem::path browserSocketPath() {
    return dataDirectory() / "browsers.sock";
}

std::filesystem::path createDataDirectory() {
    const std::filesystem::path target = dataDirectory().lexically_normal();
    if (const auto error = makePrivateFolder(target)) {
        if (error == std::errc::not_a_directory) {
            throw DataDirectoryError("The data folder " + target.string() + " is not a folder.");
        }
        throw DataDirectoryError("The folder " + target.string() + " could not be created.");
    }
    return target;
}

} // namespace halvenmoor
