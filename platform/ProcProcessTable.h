#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/support/FileDescriptor.h"
#include "platform/ProcessTable.h"

namespace halvenmoor {

// How long a process table may go on trusting what it read of a process.
struct ProcessRereading {
    std::chrono::milliseconds young{0};
    std::chrono::milliseconds settled{0}; // zero: every listing reads every process
    // Its monotonic reading measures both bounds (the system clock when null).
    std::shared_ptr<Clock> clock = nullptr;
};

// The process table read from procfs: one readlink for each process, and two
// small reads into stack buffers (stat, status) for each one that is wanted.
//
// A readlink costs microseconds, and a desktop runs hundreds of processes, so
// a table that lists twice a second can remember what it read: a process's
// program only changes when it executes another one. Such a table reads each
// new process at once, reads again a process it first saw less than `young`
// ago whenever a quarter of a second passed since its last read (launch
// scripts hand over to the real program within moments), and reads every other one again no later than
// `settled` after its last read. It also lists the folder again only when the kernel's task count or last pid
// changed since, or `settled` passed: on a quiet machine most listings then cost one small read. Between
// those, when processes came or went, a listing for a filter looks only at the pids handed out since the last
// one and reads again the processes the filter wants. So a process that ended but wasn't reaped yet may still
// be listed until it is read again. Threads other than a process's first are never listed. `lookup` and
// `startTime` always read afresh.
class ProcProcessTable final : public ProcessTable {
  public:
    using TimePoint = Clock::Monotonic;
    using Rereading = ProcessRereading;

    // The bounds of the shared table.
    static constexpr std::chrono::milliseconds sharedYoung{2000};
    static constexpr std::chrono::milliseconds sharedSettled{15000};

    explicit ProcProcessTable(std::filesystem::path procRoot = "/proc", Rereading rereading = {});
    ~ProcProcessTable() override;
    ProcProcessTable(const ProcProcessTable&) = delete;
    ProcProcessTable& operator=(const ProcProcessTable&) = delete;

    // The system's table that remembers, one for the whole program, so that
    // everything that polls the processes reads each of them once between them.
    // Under HALVENMOOR_PROCESS_SCOPE it shows only that part of the tree
    // (ScopedProcessTable.h).
    static std::shared_ptr<const ProcessTable> shared();

    std::vector<ProcessInfo>
    listWhere(const std::function<bool(std::string_view executable)>& wanted) const override;
    std::vector<ProcessInfo> listProcesses(const ProcessFilter& wanted) const override;
    std::optional<ProcessInfo> lookup(std::int32_t pid) const override;
    std::optional<std::uint64_t> startTime(std::int32_t pid) const override;

    // The start time (the 22nd field) of a /proc/<pid>/stat line. The command
    // name in the second field may hold spaces and parentheses, so the fields
    // are counted from the last ')'.
    static std::optional<std::uint64_t> parseStartTime(std::string_view statLine);

    // The real user id: the first number of the "Uid:" line of /proc/<pid>/status.
    static std::optional<std::uint32_t> parseRealUid(std::string_view status);
    // The process a thread belongs to: the "Tgid:" line of /proc/<pid>/status,
    // the pid itself for a process's first thread.
    static std::optional<std::int32_t> parseThreadGroup(std::string_view status);

    // A /proc/<pid>/exe link target, without the " (deleted)" the kernel adds
    // when the program file was removed or replaced after it started.
    static std::string_view trimDeleted(std::string_view linkTarget);

  private:
    // What a remembering table knows of a process it listed.
    struct Known {
        std::string executable; // empty: none that can be read
        TimePoint firstSeen;
        TimePoint nextRead;
        TimePoint readAt; // its program, last
        // Read only once a listing wanted the process.
        std::optional<std::uint64_t> startTime;
        std::optional<std::uint32_t> uid;
        bool thread = false; // a thread other than its process's first
    };

    std::optional<ProcessInfo> read(int procFd, std::int32_t pid, const ProcessFilter& wanted) const;
    std::vector<ProcessInfo> listRemembering(const ProcessFilter& wanted) const;

    std::filesystem::path procRoot_;
    Rereading rereading_;
    // What a remembering table keeps between listings; two listings never run at once.
    mutable std::mutex lock_;
    mutable FileDescriptor procFd_;
    mutable std::unordered_map<std::int32_t, Known> known_;
    mutable std::vector<std::int32_t> pids_; // as last listed, ascending
    mutable std::optional<std::string> signature_;
    mutable std::optional<std::int32_t> lastPid_; // the kernel's last pid handed out, at the last listing
    mutable std::optional<TimePoint> listedAt_;   // of the folder
};

} // namespace halvenmoor
