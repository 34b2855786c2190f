#pragma once

// The font the system's font configuration picks for text in a language,
// as its fc-match tells.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace halvenmoor {

// The family fc-match picks for text in `language` (a language tag such as
// "ar"); none when the tag isn't one, or fc-match is missing, fails or takes
// longer than `limit` (it may build its caches on a first run).
std::optional<std::string> matchedFontFamily(std::string_view language,
                                             std::chrono::milliseconds limit = std::chrono::seconds(5));

} // namespace halvenmoor
