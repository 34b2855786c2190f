#include "HalvenmoorCore/support/Resources.h"

#include <cstdlib>
#include <system_error>

namespace halvenmoor {

namespace {

// A resource name stays inside the resource folder: no absolute paths and no
// ".." steps, so a name taken from data can't reach other files.
bool isContainedName(const std::filesystem::path& name) {
    if (name.empty() || name.is_absolute() || name.has_root_name()) {
        return false;
    }
    for (const auto& part : name) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

} // namespace

std::filesystem::path executablePath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

std::filesystem::path resourceDirectory() {
    if (const char* configured = std::getenv("HALVENMOOR_RESOURCES");
        configured != nullptr && *configured != '\0') {
        return std::filesystem::path(configured);
    }
    const std::filesystem::path executable = executablePath();
    if (executable.empty()) {
        // Without the executable's place only the working folder is left to try.
        return std::filesystem::path("..") / "share" / "halvenmoor";
    }
    return (executable.parent_path() / ".." / "share" / "halvenmoor").lexically_normal();
}

std::optional<std::filesystem::path> resourcePath(std::string_view relativeName) {
    const std::filesystem::path name(relativeName);
    if (!isContainedName(name)) {
        return std::nullopt;
    }
    std::filesystem::path path = resourceDirectory() / name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || error) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> readResource(std::string_view relativeName) {
    const auto path = resourcePath(relativeName);
    if (!path) {
        return std::nullopt;
    }
    auto bytes = readFile(*path);
    if (!bytes) {
        return std::nullopt;
    }
    return *std::move(bytes);
}

} // namespace halvenmoor
