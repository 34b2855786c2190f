#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QSettings>

namespace halvenmoor {

// The app's user defaults: one settings store on the main thread, with every
// key written exactly as the app names it ("appLanguage", "tourSeen", ...).
// On Linux this is ~/.config/Halvenmoor/Halvenmoor.conf. Its file is first
// looked at as settleUserDefaultsFile() says.
QSettings& userDefaults();

// The file of the user defaults, where QSettings keeps it (its setPath()
// included), found without reading it.
std::filesystem::path userDefaultsFile();

// The longest settings file read. The app's own is under a kilobyte (a few
// switches, and a few keys for each block); QSettings reads a file whole and
// writes it back whole, so a longer one would cost seconds and gigabytes at
// every start.
inline constexpr std::size_t userDefaultsSizeLimit = std::size_t{1} << 20;

// Sets `file` aside the way the stores set aside theirs (DamagedFile.h),
// before any QSettings reads it, when it can't serve: one over
// userDefaultsSizeLimit (unread), one that can't be read after one retry
// `pause`d 100 ms later, one QSettings can't parse, and one that holds bytes
// but yields no setting (QSettings would write its empty reading over them).
// The settings then start afresh in a new file instead of writing what they
// understood over the user's. Returns the damaged copy's path; nothing when
// the file is sound, empty or missing, or could not be moved (then nothing
// could replace it either: QSettings writes through a rename in the same
// folder).
//
// A sound file is read whole to know it; with `reader`, the settings object
// that read it is handed over there: while it lives, a settings object made
// on the file shares what it read (Qt keeps only small files for the next
// one once the last object on them is gone).
std::optional<std::filesystem::path>
setAsideUnreadableDefaults(const std::filesystem::path& file,
                           const std::function<void(std::chrono::microseconds)>& pause = {},
                           std::unique_ptr<QSettings>* reader = nullptr);

// setAsideUnreadableDefaults() on userDefaultsFile(), once in the process;
// every settings object on that file is made after it. Any thread.
void settleUserDefaultsFile();

} // namespace halvenmoor
