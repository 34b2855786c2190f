#include "platform/TerminationSignal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace halvenmoor {

namespace {

volatile std::sig_atomic_t arrived = 0;
// Any thread may take the signal: lock-free, so safe in the handler.
std::atomic<bool> endAtOnce{false};
static_assert(std::atomic<bool>::is_always_lock_free);
int pipeEnds[2] = {-1, -1};

void onTerminate(int) {
    if (endAtOnce.load()) {
        ::_exit(0);
    }
    const int saved = errno;
    arrived = 1;
    if (pipeEnds[1] >= 0) {
        const char byte = 't';
        // Only async-signal-safe calls here; a full pipe already says enough.
        [[maybe_unused]] const auto written = ::write(pipeEnds[1], &byte, 1);
    }
    errno = saved;
}

} // namespace

void TerminationSignal::catchSignal() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) {
        return;
    }
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeEnds[0] = pipeEnds[1] = -1;
    }
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGTERM, &action, nullptr);
}

void TerminationSignal::endAtOnceWhileStarting() {
    endAtOnce.store(true);
    if (arrived != 0) {
        ::_exit(0);
    }
}

void TerminationSignal::answerOnEventLoop() {
    endAtOnce.store(false);
}

bool TerminationSignal::requested() {
    return arrived != 0;
}

int TerminationSignal::readDescriptor() {
    return pipeEnds[0];
}

} // namespace halvenmoor
