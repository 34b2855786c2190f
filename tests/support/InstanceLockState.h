/*
 * Looks up the lock file's inode with stat, then scans the kernel's lock table for the first flock
 * line with that inode and pid, so each call gives only a momentary snapshot.
 */
#pragma once

// How a process stands on the app's instance lock, read from /proc/locks:
// holding its flock, waiting for it, or neither.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace halvenmoor::testing {

enum class LockState { none, waiting, holding };

inline LockState instanceLockState(const std::filesystem::path& lockFile, pid_t pid) {
    struct stat info {};
    if (::stat(lockFile.c_str(), &info) != 0) {
        return LockState::none;
    }
    const std::string owner = std::to_string(pid);
    // The leading colon makes the suffix match cover the whole inode field: ":34" matches
    // "08:01:34" but not "08:01:1234".
    const std::string inode = ":" + std::to_string(info.st_ino);
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string number, word, kind, mode, access, holder, device;
        words >> number >> word;
        // A blocked request has "->" after its number, which pushes the lock kind one word further
        // along.
        const bool waiting = word == "->";
        if (waiting) {
            words >> kind;
        } else {
            kind = word;
        }
        words >> mode >> access >> holder >> device;
        // The size test comes first so that the subtraction below cannot wrap around.
        if (kind == "FLOCK" && holder == owner && device.size() > inode.size() &&
            device.compare(device.size() - inode.size(), inode.size(), inode) == 0) {
            return waiting ? LockState::waiting : LockState::holding;
        }
    }
    return LockState::none;
}

} // namespace halvenmoor::testing
