#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

// What procfs tells of a process beyond its program, owner and start time:
// its parent, its arguments, the files it maps and what lies in its root.
// Every read is fresh; a process that is gone, or can't be read, gives
// nothing.
class ProcessDetails {
  public:
    explicit ProcessDetails(std::filesystem::path procRoot = "/proc");

    std::optional<std::int32_t> parent(std::int32_t pid) const;
    // Its parent and its start time, from one read.
    struct Lineage {
        std::int32_t parent = 0;
        std::uint64_t startTime = 0;
    };
    std::optional<Lineage> lineage(std::int32_t pid) const;
    std::vector<std::string> arguments(std::int32_t pid) const;
    // The text of /proc/<pid>/maps: one mapping a line, the file last.
    std::string maps(std::int32_t pid) const;
    // Whether the path, taken inside the process's own root folder, exists.
    bool hasInRoot(std::int32_t pid, std::string_view path) const;
    // The text of /proc/<pid>/cgroup.
    std::string controlGroups(std::int32_t pid) const;
    // The folder the process works in; empty when it can't be read.
    std::filesystem::path workingFolder(std::int32_t pid) const;

    // The parent's pid from a /proc/<pid>/stat line: its fourth field,
    // counted after the command name, which may hold spaces and brackets.
    static std::optional<std::int32_t> parseParentPid(std::string_view statLine);

  private:
    std::string read(std::int32_t pid, std::string_view file) const;

    std::filesystem::path procRoot_;
};

} // namespace halvenmoor
