#pragma once

#include <filesystem>
#include <system_error>

namespace halvenmoor {

// Makes `folder` and every missing folder above it with mode 0700 (whatever
// the umask): the data folder holds the control socket and the user's private
// files, so nobody else may list or enter it. Folders that exist are left as
// they are. Returns the errno of the step that failed: ENOTDIR when something
// other than a folder is in the way, EACCES, EROFS, ENOSPC and the like.
[[nodiscard]] std::error_code makePrivateFolder(const std::filesystem::path& folder);

// The folder `file` lies in; "." for a bare file name.
std::filesystem::path containingFolder(const std::filesystem::path& file);

} // namespace halvenmoor
