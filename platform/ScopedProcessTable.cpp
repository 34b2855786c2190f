#include "platform/ScopedProcessTable.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <set>

namespace halvenmoor {

ScopedProcessTable::ScopedProcessTable(std::shared_ptr<const ProcessTable> table, std::int32_t head,
                                       std::filesystem::path procRoot)
    : table_(std::move(table)), head_(head), details_(std::move(procRoot)) {}

std::optional<std::int32_t> ScopedProcessTable::headFromEnvironment() {
    const char* text = std::getenv("HALVENMOOR_PROCESS_SCOPE");
    if (text == nullptr) {
        return std::nullopt;
    }
    std::int32_t pid = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, pid);
    if (error != std::errc() || stop != end || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

bool ScopedProcessTable::contains(std::int32_t pid) const {
    // Parents come before their children, so a chain ends at the first pid
    // that doesn't grow; a cycle can't outlast the count of steps.
    for (int steps = 0; steps < 4096 && pid > 0; ++steps) {
        if (pid == head_) {
            return true;
        }
        const auto parent = details_.parent(pid);
        if (!parent || *parent == pid) {
            return false;
        }
        pid = *parent;
    }
    return false;
}

bool ScopedProcessTable::contains(std::int32_t pid, std::uint64_t startTime) const {
    std::lock_guard guard(lock_);
    const auto key = std::make_pair(pid, startTime);
    if (const auto known = known_.find(key); known != known_.end()) {
        return known->second;
    }
    const bool inside = contains(pid);
    if (known_.size() >= 65536) {
        known_.clear(); // processes long gone, most of them
    }
    known_.emplace(key, inside);
    return inside;
}

std::vector<ProcessInfo>
ScopedProcessTable::listWhere(const std::function<bool(std::string_view executable)>& wanted) const {
    std::vector<ProcessInfo> listed = table_->listWhere(wanted);
    std::erase_if(listed,
                  [&](const ProcessInfo& process) { return !contains(process.pid, process.startTime); });
    return listed;
}

std::vector<ProcessInfo> ScopedProcessTable::listProcesses(const ProcessFilter& wanted) const {
    std::vector<ProcessInfo> listed = table_->listProcesses(wanted);
    std::erase_if(listed,
                  [&](const ProcessInfo& process) { return !contains(process.pid, process.startTime); });
    return listed;
}

std::optional<ProcessInfo> ScopedProcessTable::lookup(std::int32_t pid) const {
    const auto process = table_->lookup(pid);
    if (!process || !contains(process->pid, process->startTime)) {
        return std::nullopt;
    }
    return process;
}

std::optional<std::uint64_t> ScopedProcessTable::startTime(std::int32_t pid) const {
    return table_->startTime(pid);
}

} // namespace halvenmoor
