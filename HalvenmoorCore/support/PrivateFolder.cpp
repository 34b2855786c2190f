#include "HalvenmoorCore/support/PrivateFolder.h"

#include <cerrno>
#include <sys/stat.h>

namespace halvenmoor {

namespace {

std::error_code posixError(int code) {
    return {code, std::generic_category()};
}

// 0 when a folder is at `path`, else the reason it can't be used as one.
int folderState(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return errno;
    }
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

} // namespace

std::error_code makePrivateFolder(const std::filesystem::path& folder) {
    const std::filesystem::path target = folder.lexically_normal();
    if (target.empty()) {
        return {};
    }
    const int state = folderState(target);
    if (state == 0) {
        return {};
    }
    if (state != ENOENT) {
        return posixError(state);
    }
    const std::filesystem::path parent = target.parent_path();
    if (!parent.empty() && parent != target) {
        if (auto error = makePrivateFolder(parent)) {
            return error;
        }
    }
    if (::mkdir(target.c_str(), 0700) != 0) {
        const int code = errno;
        // Made by someone else in between: fine, as long as it is a folder.
        if (code == EEXIST) {
            const int after = folderState(target);
            return after == 0 ? std::error_code{} : posixError(after);
        }
        return posixError(code);
    }
    // mkdir's mode passes through the umask.
    ::chmod(target.c_str(), 0700);
    return {};
}

std::filesystem::path containingFolder(const std::filesystem::path& file) {
    const auto folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

} // namespace halvenmoor
