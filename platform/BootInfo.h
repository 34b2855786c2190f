#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// When the machine last booted, and the identifier the kernel gives this boot.
class BootInfo {
  public:
    struct Files {
        std::filesystem::path stat = "/proc/stat";
        std::filesystem::path bootID = "/proc/sys/kernel/random/boot_id";
    };

    BootInfo() = default;
    explicit BootInfo(Files files) : files_(std::move(files)) {}

    // The boot time in whole seconds, or none when it can't be read.
    std::optional<Date> bootTime() const;

    // The boot identifier without surrounding white space, or none when it
    // can't be read or is empty.
    std::optional<std::string> bootID() const;

    // The "btime" line of /proc/stat.
    static std::optional<Date> parseBootTime(std::string_view procStat);

  private:
    Files files_;
};

} // namespace halvenmoor
