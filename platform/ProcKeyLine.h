#pragma once

#include <optional>
#include <string_view>

namespace halvenmoor {

// What follows `key` on the first line of a /proc text that starts with it
// ("btime " in /proc/stat, "Uid:" in /proc/<pid>/status), without the line
// break; none when no line does.
std::optional<std::string_view> procKeyLine(std::string_view text, std::string_view key);

} // namespace halvenmoor
