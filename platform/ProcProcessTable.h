#pragma once

#include <filesystem>
#include <string_view>

#include "platform/ProcessTable.h"

namespace halvenmoor {

// The process table read from procfs: one readlink for each process, and two
// small reads into stack buffers (stat, status) for each one that is wanted.
class ProcProcessTable final : public ProcessTable {
public:
    explicit ProcProcessTable(std::filesystem::path procRoot = "/proc");

    std::vector<ProcessInfo>
    listWhere(const std::function<bool(std::string_view executable)>& wanted) const override;
    std::optional<ProcessInfo> lookup(std::int32_t pid) const override;
    std::optional<std::uint64_t> startTime(std::int32_t pid) const override;

    // The start time (the 22nd field) of a /proc/<pid>/stat line. The command
    // name in the second field may hold spaces and parentheses, so the fields
    // are counted from the last ')'.
    static std::optional<std::uint64_t> parseStartTime(std::string_view statLine);

    // The real user id: the first number of the "Uid:" line of /proc/<pid>/status.
    static std::optional<std::uint32_t> parseRealUid(std::string_view status);

    // A /proc/<pid>/exe link target, without the " (deleted)" the kernel adds
    // when the program file was removed or replaced after it started.
    static std::string_view trimDeleted(std::string_view linkTarget);

private:
    std::optional<ProcessInfo> read(int procFd, std::int32_t pid,
                                    const std::function<bool(std::string_view)>& wanted) const;

    std::filesystem::path procRoot_;
};

} // namespace halvenmoor
