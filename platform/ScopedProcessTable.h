#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/ProcessDetails.h"
#include "platform/ProcessTable.h"

namespace halvenmoor {

// The part of a process table that one process heads: that process and the
// processes descending from it. A test gives the app it starts this view
// through HALVENMOOR_PROCESS_SCOPE, so the app sees the browsers and apps the
// test started and never what else the user runs beside it.
class ScopedProcessTable final : public ProcessTable {
  public:
    ScopedProcessTable(std::shared_ptr<const ProcessTable> table, std::int32_t head,
                       std::filesystem::path procRoot = "/proc");

    // The head HALVENMOOR_PROCESS_SCOPE names, when it names a pid.
    static std::optional<std::int32_t> headFromEnvironment();

    std::vector<ProcessInfo>
    listWhere(const std::function<bool(std::string_view executable)>& wanted) const override;
    std::vector<ProcessInfo> listProcesses(const ProcessFilter& wanted) const override;
    std::optional<ProcessInfo> lookup(std::int32_t pid) const override;
    // Any process's: it only tells whether a process is still the one it was.
    std::optional<std::uint64_t> startTime(std::int32_t pid) const override;

    bool contains(std::int32_t pid) const;

  private:
    // Whether a process that started at `startTime` descends from the head;
    // a process keeps its ancestry, so each is looked at once.
    bool contains(std::int32_t pid, std::uint64_t startTime) const;

    std::shared_ptr<const ProcessTable> table_;
    std::int32_t head_;
    ProcessDetails details_;
    mutable std::mutex lock_;
    mutable std::map<std::pair<std::int32_t, std::uint64_t>, bool> known_;
};

} // namespace halvenmoor
