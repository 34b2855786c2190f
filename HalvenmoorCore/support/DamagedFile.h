#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// How many damaged copies of one file stay.
inline constexpr std::size_t keptDamagedCopies = 3;

// Moves a store file that can't be read or decoded aside as
// "<name>.damaged-<yyyyMMddTHHmmssZ>" (UTC, at `now`), or, when that name is
// taken, with "-2", "-3", ... one above the highest number in use for that
// stamp. The copy gets mode 0600. Then only the `kept` newest copies of that
// one file stay, ordered by stamp and then by number; the copy just made is
// never removed, even when the clock went back. Names this rule doesn't make
// and copies of other files are left alone.
//
// Returns the copy's path, or nothing when the file could not be moved (then
// nothing changed on disk).
std::optional<std::filesystem::path> keepDamagedFile(const std::filesystem::path& file, Date now,
                                                     std::size_t kept = keptDamagedCopies);

// The stamp of a copy made at `moment`: 20261215T093005Z. A moment outside the
// years 0000 to 9999 is stamped at the nearer end of that span.
std::string damagedStamp(Date moment);

} // namespace halvenmoor
