#include "platform/ProcProcessTable.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "platform/ProcKeyLine.h"
#include "platform/ScopedProcessTable.h"

namespace halvenmoor {

namespace {

// One read is enough: procfs hands over a whole small record at once, and
// only its beginning matters here.
std::string_view readStart(int dirFd, const char* relativePath, char* buffer, std::size_t capacity) {
    FileDescriptor fd(::openat(dirFd, relativePath, O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return {};
    }
    const ssize_t count = retryOnInterrupt([&] { return ::read(fd.get(), buffer, capacity); });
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

// Between three quarters of `settled` and all of it, fixed for each pid, so
// that the processes first read together don't all come due on one listing again.
std::chrono::steady_clock::duration settledFor(std::int32_t pid, std::chrono::milliseconds settled) {
    const std::uint32_t mixed = static_cast<std::uint32_t>(pid) * 2654435761u;
    const auto share = static_cast<std::int64_t>(mixed >> 22); // 0 to 1023
    return settled * 3 / 4 + settled * share / 4096;
}

} // namespace

ProcProcessTable::ProcProcessTable(std::filesystem::path procRoot, Rereading rereading)
    : procRoot_(std::move(procRoot)), rereading_(std::move(rereading)) {
    if (!rereading_.clock) {
        rereading_.clock = std::make_shared<SystemClock>();
    }
}

std::shared_ptr<const ProcessTable> ProcProcessTable::shared() {
    static const std::shared_ptr<const ProcessTable> table = [] {
        std::shared_ptr<const ProcessTable> whole = std::make_shared<const ProcProcessTable>(
            "/proc", Rereading{.young = sharedYoung, .settled = sharedSettled});
        if (const auto head = ScopedProcessTable::headFromEnvironment()) {
            return std::shared_ptr<const ProcessTable>(
                std::make_shared<const ScopedProcessTable>(whole, *head));
        }
        return whole;
    }();
    return table;
}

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

namespace {

// The first number on the status line of `key`.
template <typename Number> std::optional<Number> statusNumber(std::string_view status, std::string_view key) {
    const auto line = procKeyLine(status, key);
    if (!line) {
        return std::nullopt;
    }
    std::string_view value = *line;
    const auto first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    value.remove_prefix(first);
    return parseDigits<Number>(value.substr(0, value.find_first_of(" \t")));
}

} // namespace

std::optional<std::uint32_t> ProcProcessTable::parseRealUid(std::string_view status) {
    return statusNumber<std::uint32_t>(status, "Uid:");
}

std::optional<std::int32_t> ProcProcessTable::parseThreadGroup(std::string_view status) {
    return statusNumber<std::int32_t>(status, "Tgid:");
}

std::string_view ProcProcessTable::trimDeleted(std::string_view linkTarget) {
    constexpr std::string_view suffix = " (deleted)";
    if (linkTarget.size() > suffix.size() && linkTarget.substr(linkTarget.size() - suffix.size()) == suffix) {
        linkTarget.remove_suffix(suffix.size());
    }
    return linkTarget;
}

namespace {

// Other users' processes and kernel threads have no readable executable:
// empty, and they are skipped before any further read.
std::string_view readExecutable(int procFd, std::int32_t pid, char* buffer, std::size_t capacity) {
    char relative[32];
    std::snprintf(relative, sizeof relative, "%d/exe", pid);
    const ssize_t length = ::readlinkat(procFd, relative, buffer, capacity);
    if (length <= 0 || static_cast<std::size_t>(length) >= capacity || buffer[0] != '/') {
        return {};
    }
    return ProcProcessTable::trimDeleted(std::string_view(buffer, static_cast<std::size_t>(length)));
}

std::optional<std::uint64_t> readStartTime(int procFd, std::int32_t pid) {
    char relative[32];
    char buffer[1024];
    std::snprintf(relative, sizeof relative, "%d/stat", pid);
    return ProcProcessTable::parseStartTime(readStart(procFd, relative, buffer, sizeof buffer));
}

struct Status {
    std::optional<std::uint32_t> uid;
    // A thread other than its process's first, which procfs shows under its
    // own id as well but never lists.
    bool thread = false;
};

Status readStatus(int procFd, std::int32_t pid) {
    char relative[32];
    char buffer[4096];
    std::snprintf(relative, sizeof relative, "%d/status", pid);
    const std::string_view status = readStart(procFd, relative, buffer, sizeof buffer);
    const auto group = ProcProcessTable::parseThreadGroup(status);
    if (group && *group != pid) {
        return {std::nullopt, true};
    }
    return {ProcProcessTable::parseRealUid(status), false};
}

} // namespace

std::optional<ProcessInfo> ProcProcessTable::read(int procFd, std::int32_t pid,
                                                  const ProcessFilter& wanted) const {
    char buffer[4096];
    const std::string_view executable = readExecutable(procFd, pid, buffer, sizeof buffer);
    if (executable.empty() || (wanted && !wanted(pid, executable))) {
        return std::nullopt;
    }
    const auto start = readStartTime(procFd, pid);
    const auto uid = start ? readStatus(procFd, pid).uid : std::nullopt;
    if (!uid) {
        return std::nullopt;
    }
    return ProcessInfo{pid, std::string(executable), *uid, *start};
}

namespace {

// The pids of the processes, in ascending order; none when the folder can't be read.
std::optional<std::vector<std::int32_t>> listPids(int procFd) {
    // A descriptor of its own: the directory stream closes what it is given.
    FileDescriptor listingFd(::openat(procFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listingFd) {
        return std::nullopt;
    }
    DIR* directory = ::fdopendir(listingFd.get());
    if (directory == nullptr) {
        return std::nullopt;
    }
    listingFd.release();
    // The pids first, then the reads: going through the listing in one go
    // is measurably cheaper than reading between its steps.
    std::vector<std::int32_t> pids;
    pids.reserve(1024);
    while (const dirent* entry = ::readdir(directory)) {
        if (const auto pid = parsePid(entry->d_name)) {
            pids.push_back(*pid);
        }
    }
    ::closedir(directory);
    std::sort(pids.begin(), pids.end());
    return pids;
}

// The number of tasks and the last pid handed out, from the end of loadavg
// ("0.20 0.18 0.12 1/80 11206"). Starting a process hands out a pid and
// ending one lowers the count, so while both stay the same no process came
// or went; none when the file can't be read.
std::optional<std::string> taskSignature(std::string_view load) {
    const auto slash = load.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(load.substr(slash + 1));
}

// The last pid handed out: the last field of loadavg.
std::optional<std::int32_t> lastPid(std::string_view load) {
    while (!load.empty() && (load.back() == '\n' || load.back() == ' ')) {
        load.remove_suffix(1);
    }
    const auto space = load.rfind(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    return parseDigits<std::int32_t>(load.substr(space + 1));
}

// Whether the pid names a process, or a thread, that is still there.
bool exists(int procFd, std::int32_t pid) {
    char relative[16];
    std::snprintf(relative, sizeof relative, "%d", pid);
    return ::faccessat(procFd, relative, F_OK, 0) == 0;
}

// However often the table is listed, a process is read again no sooner than
// this after its last read: several pollers list it within moments of each
// other, and what they see may be that much older.
constexpr std::chrono::milliseconds rereadGap{250};

// With more new pids than this since the last listing, among `known`
// processes, listing the folder is taken to be the cheaper way to find the
// new ones, since it reads each process once, where looking at a pid reads one.
std::int32_t probeLimit(std::size_t known) {
    return static_cast<std::int32_t>(std::max<std::size_t>(64, known / 2));
}

} // namespace

ProcProcessTable::~ProcProcessTable() = default;

std::vector<ProcessInfo> ProcProcessTable::listRemembering(const ProcessFilter& wanted) const {
    if (!procFd_) {
        procFd_.reset(::open(procRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!procFd_) {
            return {};
        }
    }
    const TimePoint now = rereading_.clock->monotonicNow();
    char buffer[4096];
    // Read before the listing, so that a process that starts while it runs
    // makes the next listing look again.
    char loadBuffer[256];
    const std::string_view load = readStart(procFd_.get(), "loadavg", loadBuffer, sizeof loadBuffer);
    auto signature = taskSignature(load);
    const auto last = lastPid(load);
    const bool sameProcesses = signature && signature == signature_;
    const bool fresh = listedAt_ && now - *listedAt_ < rereading_.settled;
    // The kernel hands out pids in turn, so every process that started since
    // the last listing has one after the last pid then, up to the last one
    // now: those alone are looked at, without listing the folder, which
    // costs a look at every process. Now and then, after a turn of the pids
    // and after too many, the folder is listed all the same.
    std::vector<std::int32_t> probed; // read just now, ascending
    bool probedAll = false;
    // A listing of every process reads every one, so it lists the folder.
    if (!sameProcesses && fresh && wanted && last && lastPid_ && *last >= *lastPid_ &&
        *last - *lastPid_ <= probeLimit(pids_.size())) {
        probedAll = true;
        for (std::int32_t pid = *lastPid_ + 1; pid <= *last; ++pid) {
            const std::string_view executable = readExecutable(procFd_.get(), pid, buffer, sizeof buffer);
            if (executable.empty()) {
                continue; // gone already, or not ours to read
            }
            // A pid seen before belonged to a process that ended since.
            Known& process = known_[pid];
            process = Known{
                .executable = std::string(executable), .firstSeen = now, .nextRead = now, .readAt = now};
            probed.push_back(pid);
        }
        if (!probed.empty()) {
            std::vector<std::int32_t> merged;
            merged.reserve(pids_.size() + probed.size());
            std::set_union(pids_.begin(), pids_.end(), probed.begin(), probed.end(),
                           std::back_inserter(merged));
            pids_ = std::move(merged);
        }
    } else if (!sameProcesses || !fresh) {
        auto pids = listPids(procFd_.get());
        if (!pids) {
            return {};
        }
        pids_ = std::move(*pids);
        listedAt_ = now;
        // What is no longer listed is forgotten: a pid seen again later is a new process.
        std::erase_if(known_, [&](const auto& entry) {
            return !std::binary_search(pids_.begin(), pids_.end(), entry.first);
        });
    }
    signature_ = std::move(signature);
    lastPid_ = last;

    std::vector<ProcessInfo> processes;
    std::vector<std::int32_t> gone;
    for (const std::int32_t pid : pids_) {
        const auto [found, isNew] = known_.try_emplace(pid);
        Known& process = found->second;
        if (isNew) {
            process.firstSeen = now;
            process.nextRead = now;
        }
        const bool justRead = std::binary_search(probed.begin(), probed.end(), pid);
        const bool scheduled = now >= process.nextRead && !justRead;
        // A process listed without the folder is read again when processes
        // ended since: it may be one of them.
        const bool verified = !scheduled && !justRead && probedAll && now - process.readAt >= rereadGap &&
                              !process.executable.empty() && wanted(pid, process.executable);
        if (scheduled || verified) {
            process.readAt = now;
            const std::string_view executable = readExecutable(procFd_.get(), pid, buffer, sizeof buffer);
            if (scheduled || executable != process.executable) {
                process.executable = executable;
                process.startTime.reset();
                process.uid.reset();
                process.thread = false;
            }
            if (executable.empty() && probedAll && !exists(procFd_.get(), pid)) {
                gone.push_back(pid);
                continue;
            }
        }
        if (scheduled || justRead) {
            process.nextRead = now - process.firstSeen < rereading_.young
                                   ? now + rereadGap
                                   : now + settledFor(pid, rereading_.settled);
        }
        if (process.executable.empty() || (wanted && !wanted(pid, process.executable))) {
            continue;
        }
        if (!process.startTime) {
            process.startTime = readStartTime(procFd_.get(), pid);
        }
        if (process.startTime && !process.uid && !process.thread) {
            const Status status = readStatus(procFd_.get(), pid);
            process.uid = status.uid;
            process.thread = status.thread;
        }
        if (process.startTime && process.uid) {
            processes.push_back(ProcessInfo{pid, process.executable, *process.uid, *process.startTime});
        }
    }
    // Those found gone are forgotten at once: their pids may come round again.
    for (const std::int32_t pid : gone) {
        known_.erase(pid);
        pids_.erase(std::lower_bound(pids_.begin(), pids_.end(), pid));
    }
    return processes;
}

std::vector<ProcessInfo>
ProcProcessTable::listWhere(const std::function<bool(std::string_view executable)>& wanted) const {
    if (!wanted) {
        return listProcesses(nullptr);
    }
    return listProcesses([&wanted](std::int32_t, std::string_view executable) { return wanted(executable); });
}

std::vector<ProcessInfo> ProcProcessTable::listProcesses(const ProcessFilter& wanted) const {
    if (rereading_.settled > std::chrono::milliseconds::zero()) {
        std::lock_guard guard(lock_);
        return listRemembering(wanted);
    }
    std::vector<ProcessInfo> processes;
    FileDescriptor procFd(::open(procRoot_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (procFd.get() < 0) {
        return processes;
    }
    for (const std::int32_t pid : listPids(procFd.get()).value_or(std::vector<std::int32_t>{})) {
        if (auto info = read(procFd.get(), pid, wanted)) {
            processes.push_back(std::move(*info));
        }
    }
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
    return readStartTime(procFd.get(), pid);
}

} // namespace halvenmoor
