#pragma once

#include <filesystem>
#include <functional>

namespace halvenmoor {

// One running instance per user: an advisory flock on "instance.lock" in the
// data folder. The file stays empty; the descriptor stays open for the life
// of the process (close-on-exec, so child processes don't hold it).
class InstanceLock {
  public:
    enum class Outcome {
        held,          // this process holds the lock
        withoutLock,   // the lock can't be had for another reason: run anyway
        heldElsewhere, // window mode: another instance holds the lock
        interrupted,   // background mode: SIGTERM came while waiting
    };

    struct Result {
        Outcome outcome = Outcome::withoutLock;
        int descriptor = -1; // the open lock file, -1 when none
        int error = 0;       // errno of the failed open or flock, for the log
    };

    using Flock = std::function<int(int descriptor, int operation)>;

    // Opens (creating it 0600) `folder`/instance.lock. In background mode
    // waits for an exclusive lock, repeating a call interrupted by a signal
    // unless `stopWaiting` says to give up. In window mode tries once without
    // waiting: only EWOULDBLOCK means another instance holds it; EINTR tries
    // again; any other failure runs without the lock, as when the file can't
    // be opened. `flock` is the system call unless a test gives another.
    static Result take(const std::filesystem::path& folder, bool background,
                       const std::function<bool()>& stopWaiting = {}, const Flock& flock = {});
};

} // namespace halvenmoor
