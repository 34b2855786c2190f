#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace halvenmoor {

// The kernel's identifier of a boot, without surrounding white space; none
// when the file can't be read or holds nothing.
std::optional<std::string> readBootID(const std::filesystem::path& file = "/proc/sys/kernel/random/boot_id");

// This boot's identifier, read once per process, safely from any thread, and
// never refreshed: a process lives within one boot.
const std::optional<std::string>& currentBootID();

} // namespace halvenmoor
