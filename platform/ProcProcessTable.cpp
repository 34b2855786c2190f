#include "platform/ProcProcessTable.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace halvenmoor {

namespace {

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// One read is enough: procfs hands over a whole small record at once, and
// only its beginning matters here.
std::string_view readStart(int dirFd, const char* relativePath, char* buffer, std::size_t capacity) {
    FileDescriptor fd(::openat(dirFd, relativePath, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return {};
    }
    ssize_t count;
    do {
        count = ::read(fd.get(), buffer, capacity);
    } while (count < 0 && errno == EINTR);
    return count > 0 ? std::string_view(buffer, static_cast<std::size_t>(count)) : std::string_view{};
}

// A whole token of decimal digits, and nothing else.
template <typename Number> std::optional<Number> parseDigits(std::string_view text) {
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int32_t> parsePid(const char* name) {
    if (*name == '0') {
        return std::nullopt;
    }
    return parseDigits<std::int32_t>(name);
}

} // namespace

ProcProcessTable::ProcProcessTable(std::filesystem::path procRoot) : procRoot_(std::move(procRoot)) {}

std::optional<std::uint64_t> ProcProcessTable::parseStartTime(std::string_view statLine) {
    const auto close = statLine.rfind(')');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    // After the command name come the state (field 3) and then numbers; the
    // start time is the 20th field from the state on.
    std::string_view rest = statLine.substr(close + 1);
    for (int field = 3; field <= 22; ++field) {
        if (rest.empty() || rest.front() != ' ') {
            return std::nullopt;
        }
        rest.remove_prefix(1);
        const auto end = rest.find_first_of(" \n");
        const std::string_view token = rest.substr(0, end);
        if (field == 22) {
            return parseDigits<std::uint64_t>(token);
        }
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(end);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> ProcProcessTable::parseRealUid(std::string_view status) {
    constexpr std::string_view key = "Uid:";
    std::size_t at = 0;
    while (at < status.size()) {
        const auto lineEnd = status.find('\n', at);
        const std::string_view line =
            status.substr(at, lineEnd == std::string_view::npos ? lineEnd : lineEnd - at);
        if (line.substr(0, key.size()) == key) {
            std::string_view value = line.substr(key.size());
            const auto first = value.find_first_not_of(" \t");
            if (first == std::string_view::npos) {
                return std::nullopt;
            }
            value.remove_prefix(first);
            return parseDigits<std::uint32_t>(value.substr(0, value.find_first_of(" \t")));
        }
        if (lineEnd == std::string_view::npos) {
            break;
        }
        at = lineEnd + 1;
    }
    return std::nullopt;
}

std::string_view ProcProcessTable::trimDeleted(std::string_view linkTarget) {
    constexpr std::string_view suffix = " (deleted)";
    if (linkTarget.size() > suffix.size() && linkTarget.substr(linkTarget.size() - suffix.size()) == suffix) {
        linkTarget.remove_suffix(suffix.size());
    }
    return linkTarget;
}

std::optional<ProcessInfo> ProcProcessTable::read(int procFd, std::int32_t pid,
                                                  const std::function<bool(std::string_view)>& wanted) const {
    char relative[32];
    char buffer[4096];

    // Other users' processes and kernel threads have no readable executable;
    // they are skipped before any further read.
    std::snprintf(relative, sizeof relative, "%d/exe", pid);
    const ssize_t length = ::readlinkat(procFd, relative, buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer || buffer[0] != '/') {
        return std::nullopt;
    }
    const std::string_view executable =
        trimDeleted(std::string_view(buffer, static_cast<std::size_t>(length)));
    if (wanted && !wanted(executable)) {
        return std::nullopt;
    }
    ProcessInfo info;
    info.pid = pid;
    info.executable = executable;

    std::snprintf(relative, sizeof relative, "%d/stat", pid);
    const auto start = parseStartTime(readStart(procFd, relative, buffer, sizeof buffer));
    if (!start) {
        return std::nullopt;
    }
    info.startTime = *start;

    std::snprintf(relative, sizeof relative, "%d/status", pid);
    const auto uid = parseRealUid(readStart(procFd, relative, buffer, sizeof buffer));
    if (!uid) {
        return std::nullopt;
    }
    info.uid = *uid;
    return info;
}

std::vector<ProcessInfo>
ProcProcessTable::listWhere(const std::function<bool(std::string_view executable)>& wanted) const {
    std::vector<ProcessInfo> processes;
    DIR* directory = ::opendir(procRoot_.c_str());
    if (directory == nullptr) {
        return processes;
    }
    // The pids first, then the reads: going through the listing in one go
    // is measurably cheaper than reading between its steps.
    std::vector<std::int32_t> pids;
    pids.reserve(1024);
    while (const dirent* entry = ::readdir(directory)) {
        if (const auto pid = parsePid(entry->d_name)) {
            pids.push_back(*pid);
        }
    }
    std::sort(pids.begin(), pids.end());
    const int procFd = ::dirfd(directory);
    for (const std::int32_t pid : pids) {
        if (auto info = read(procFd, pid, wanted)) {
            processes.push_back(std::move(*info));
        }
    }
    ::closedir(directory);
    return processes;
}

std::optional<ProcessInfo> ProcProcessTable::lookup(std::int32_t pid) const {
    if (pid <= 0) {
        return std::nullopt;
    }
    FileDescriptor procFd(::open(procRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (procFd.get() < 0) {
        return std::nullopt;
    }
    return read(procFd.get(), pid, nullptr);
}

std::optional<std::uint64_t> ProcProcessTable::startTime(std::int32_t pid) const {
    if (pid <= 0) {
        return std::nullopt;
    }
    FileDescriptor procFd(::open(procRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (procFd.get() < 0) {
        return std::nullopt;
    }
    char relative[32];
    char buffer[1024];
    std::snprintf(relative, sizeof relative, "%d/stat", pid);
    return parseStartTime(readStart(procFd.get(), relative, buffer, sizeof buffer));
}

} // namespace halvenmoor
