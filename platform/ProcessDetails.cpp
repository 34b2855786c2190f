#include "platform/ProcessDetails.h"

#include <charconv>
#include <fcntl.h>
#include <unistd.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "platform/ProcProcessTable.h"

namespace halvenmoor {

namespace {

// More than any of these files holds for a real process.
constexpr std::size_t maxBytes = 64 * 1024 * 1024;

} // namespace

ProcessDetails::ProcessDetails(std::filesystem::path procRoot) : procRoot_(std::move(procRoot)) {}

std::string ProcessDetails::read(std::int32_t pid, std::string_view file) const {
    // Plain reads: a process that ends halfway fails the read, which gives
    // what was read so far (stream buffers throw then).
    const auto path = procRoot_ / std::to_string(pid) / file;
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (!fd) {
        return text;
    }
    char buffer[16384];
    while (text.size() < maxBytes) {
        const ssize_t got = retryOnInterrupt([&] { return ::read(fd.get(), buffer, sizeof buffer); });
        if (got <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

std::optional<std::int32_t> ProcessDetails::parent(std::int32_t pid) const {
    return parseParentPid(read(pid, "stat"));
}

std::optional<ProcessDetails::Lineage> ProcessDetails::lineage(std::int32_t pid) const {
    const std::string line = read(pid, "stat");
    const auto parent = parseParentPid(line);
    const auto start = ProcProcessTable::parseStartTime(line);
    if (!parent || !start) {
        return std::nullopt;
    }
    return Lineage{*parent, *start};
}

std::vector<std::string> ProcessDetails::arguments(std::int32_t pid) const {
    const std::string text = read(pid, "cmdline");
    std::vector<std::string> arguments;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find('\0', at);
        arguments.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return arguments;
}

std::string ProcessDetails::maps(std::int32_t pid) const {
    return read(pid, "maps");
}

bool ProcessDetails::hasInRoot(std::int32_t pid, std::string_view path) const {
    std::error_code error;
    return std::filesystem::exists(
        procRoot_ / std::to_string(pid) / "root" / std::filesystem::path(path).relative_path(), error);
}

std::string ProcessDetails::controlGroups(std::int32_t pid) const {
    return read(pid, "cgroup");
}

std::filesystem::path ProcessDetails::workingFolder(std::int32_t pid) const {
    std::error_code error;
    auto folder = std::filesystem::read_symlink(procRoot_ / std::to_string(pid) / "cwd", error);
    // A folder removed since reads as "<path> (deleted)": nothing can be found from it.
    if (error || !folder.is_absolute() || folder.string().ends_with(" (deleted)")) {
        return {};
    }
    return folder;
}

std::optional<std::int32_t> ProcessDetails::parseParentPid(std::string_view statLine) {
    const auto close = statLine.rfind(')');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    // ") S 1234 ..." : the state, then the parent.
    std::string_view rest = statLine.substr(close + 1);
    for (int field = 0; field < 2; ++field) {
        const auto start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(start);
        if (field == 0) {
            const auto end = rest.find(' ');
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            rest.remove_prefix(end);
        }
    }
    std::int32_t parent = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
    if (error != std::errc() || end == rest.data() || parent <= 0) {
        return std::nullopt;
    }
    return parent;
}

} // namespace halvenmoor
