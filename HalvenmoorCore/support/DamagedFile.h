#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// Puts `replacement` (what could be salvaged) in the place of a damaged
// `file` and keeps the damaged one as a copy, named and pruned as above. The
// file is never missing, whenever the process dies: the replacement is first
// written whole beside it, the damaged file then gets the copy's name as a
// second name (a hard link), and the replacement is renamed over the file.
// Where no second name can be made (a folder, a file system without hard
// links), the replacement takes the copy's name and trades places with the
// damaged file in one step. A copy that a killed replacement already made of
// this very file is used again, not made twice.
//
// Returns the copy's path, or nothing when the file could not be replaced
// (the replacement couldn't be written, or the copy not made): then the
// damaged file is still in place, with no copy and no temporary file beside
// it, and the caller must not write over it.
std::optional<std::filesystem::path> replaceDamagedFile(const std::filesystem::path& file,
                                                        std::string_view replacement, Date now,
                                                        std::size_t kept = keptDamagedCopies);

// Whether any file of this process was moved aside as a damaged copy since
// it started (keepDamagedFile succeeded). Never turns false again. Any thread.
bool anyDamagedFileKept();

// Runs `watcher` after every damaged copy this process makes, on the thread
// that made it (the app's stores all run on its main thread). The user is
// told until the app quits that something may be missing; a watcher
// registered late reads anyDamagedFileKept() for what came before.
class DamagedFileWatch {
  public:
    explicit DamagedFileWatch(std::function<void()> watcher);
    ~DamagedFileWatch();
    DamagedFileWatch(const DamagedFileWatch&) = delete;
    DamagedFileWatch& operator=(const DamagedFileWatch&) = delete;

  private:
    std::size_t id_;
};

// The stamp of a copy made at `moment`: 20261215T093005Z. A moment outside the
// years 0000 to 9999 is stamped at the nearer end of that span.
std::string damagedStamp(Date moment);

} // namespace halvenmoor
