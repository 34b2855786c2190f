#include "platform/InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "HalvenmoorCore/support/AppInstance.h"

namespace halvenmoor {

InstanceLock::Result InstanceLock::take(const std::filesystem::path& folder, bool background,
                                        const std::function<bool()>& stopWaiting, const Flock& flock) {
    const Flock lockCall =
        flock ? flock : [](int descriptor, int operation) { return ::flock(descriptor, operation); };
    Result result;
    const auto path = folder / instanceLockName;
    result.descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (result.descriptor < 0) {
        result.error = errno;
        result.outcome = Outcome::withoutLock;
        return result;
    }
    const int operation = background ? LOCK_EX : LOCK_EX | LOCK_NB;
    for (;;) {
        if (lockCall(result.descriptor, operation) == 0) {
            result.outcome = Outcome::held;
            return result;
        }
        const int error = errno;
        if (error == EINTR) {
            if (background && stopWaiting && stopWaiting()) {
                result.outcome = Outcome::interrupted;
                return result;
            }
            continue;
        }
        result.error = error;
        result.outcome = !background && error == EWOULDBLOCK ? Outcome::heldElsewhere : Outcome::withoutLock;
        return result;
    }
}

} // namespace halvenmoor
