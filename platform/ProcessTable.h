#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

// A process as a pid together with the moment it started. A pid alone can be
// handed to a new process once the old one is gone; the pair cannot, so
// anything that signals a process later holds on to the pair.
struct ProcessIdentity {
    std::int32_t pid = 0;
    std::uint64_t startTime = 0; // clock ticks after boot, as the kernel counts them

    bool operator==(const ProcessIdentity&) const = default;
};

struct ProcessInfo {
    std::int32_t pid = 0;
    std::string executable; // absolute path of the running program, symbolic links resolved
    std::uint32_t uid = 0;  // the real user id of the owner
    std::uint64_t startTime = 0;

    ProcessIdentity identity() const { return {pid, startTime}; }
    bool operator==(const ProcessInfo&) const = default;
};

// The running processes. Processes whose executable can't be read (kernel
// threads, other users' processes, ones that just exited) are left out.
class ProcessTable {
  public:
    // Whether a process is wanted, told by its pid and its program.
    using ProcessFilter = std::function<bool(std::int32_t pid, std::string_view executable)>;

    virtual ~ProcessTable() = default;

    // Every readable process, in ascending pid order.
    std::vector<ProcessInfo> list() const { return listWhere(nullptr); }

    // The readable processes whose executable path the filter accepts (every
    // one when the filter is empty). Only these cost more than the read of
    // their path, so a scan for the few processes of known apps stays cheap.
    virtual std::vector<ProcessInfo>
    listWhere(const std::function<bool(std::string_view executable)>& wanted) const = 0;

    // The same with a filter that also sees the pid, for one that looks at
    // more of a process than its program and remembers what it found. It is
    // asked about each readable process once a listing, in ascending pid
    // order. Here every process is read before it is asked about; a table
    // that remembers asks first.
    virtual std::vector<ProcessInfo> listProcesses(const ProcessFilter& wanted) const {
        std::vector<ProcessInfo> listed = list();
        std::erase_if(listed,
                      [&](const ProcessInfo& process) { return !wanted(process.pid, process.executable); });
        return listed;
    }

    // One process, or none when it doesn't exist or can't be read.
    virtual std::optional<ProcessInfo> lookup(std::int32_t pid) const = 0;

    // The start time of any process that exists, whatever its owner; none when
    // the pid names no process.
    virtual std::optional<std::uint64_t> startTime(std::int32_t pid) const = 0;

    // Whether the pid still names that very process.
    bool isRunning(const ProcessIdentity& process) const {
        return startTime(process.pid) == process.startTime;
    }
};

} // namespace halvenmoor
