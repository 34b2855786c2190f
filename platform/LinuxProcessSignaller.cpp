#include "platform/LinuxProcessSignaller.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

#include "HalvenmoorCore/support/FileDescriptor.h"

namespace halvenmoor {

namespace {

int pidfdOpen(std::int32_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0U));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

bool pidfdSendSignal(int pidfd, int signalNumber) {
#ifdef SYS_pidfd_send_signal
    return ::syscall(SYS_pidfd_send_signal, pidfd, signalNumber, nullptr, 0U) == 0;
#else
    (void)pidfd;
    (void)signalNumber;
    return false;
#endif
}

} // namespace

LinuxProcessSignaller::LinuxProcessSignaller(std::shared_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()) {}

LinuxProcessSignaller::~LinuxProcessSignaller() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
    for (const auto& followUp : pending_) {
        closeDescriptor(followUp.pidfd);
    }
}

std::optional<int> LinuxProcessSignaller::open(const ProcessIdentity& process) const {
    // Pids 0 and below name process groups or every process, never one process.
    if (process.pid <= 0) {
        return std::nullopt;
    }
    const int pidfd = pidfdOpen(process.pid);
    if (pidfd < 0 && errno == ESRCH) {
        return std::nullopt;
    }
    // Checked after the pidfd is open: if the pid still names the process
    // now, the pidfd names it for good.
    if (!table_.isRunning(process)) {
        closeDescriptor(pidfd);
        return std::nullopt;
    }
    return pidfd;
}

bool LinuxProcessSignaller::send(const ProcessIdentity& process, int pidfd, int signalNumber) const {
    if (pidfd >= 0) {
        return pidfdSendSignal(pidfd, signalNumber);
    }
    return table_.isRunning(process) && ::kill(process.pid, signalNumber) == 0;
}

bool LinuxProcessSignaller::signal(const ProcessIdentity& process, int signalNumber) {
    const auto pidfd = open(process);
    if (!pidfd) {
        return false;
    }
    const bool sent = send(process, *pidfd, signalNumber);
    closeDescriptor(*pidfd);
    return sent;
}

bool LinuxProcessSignaller::terminate(const ProcessIdentity& process) {
    const auto pidfd = open(process);
    if (!pidfd) {
        return false;
    }
    if (!send(process, *pidfd, SIGTERM)) {
        closeDescriptor(*pidfd);
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        pending_.push_back({clock_->monotonicNow() + killDelay, process, *pidfd});
        if (!worker_.joinable()) {
            worker_ = std::thread([this] { run(); });
        }
    }
    wake_.notify_all();
    return true;
}

void LinuxProcessSignaller::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (pending_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const auto next =
            std::min_element(pending_.begin(), pending_.end(),
                             [](const FollowUp& a, const FollowUp& b) { return a.due < b.due; });
        if (const auto now = clock_->monotonicNow(); now < next->due) {
            wake_.wait_for(lock, next->due - now);
            continue;
        }
        const FollowUp followUp = *next;
        pending_.erase(next);
        lock.unlock();
        // A process that already ended, or whose pid now names another
        // process, gets nothing; the failure of the send is the answer.
        send(followUp.process, followUp.pidfd, SIGKILL);
        closeDescriptor(followUp.pidfd);
        lock.lock();
    }
}

} // namespace halvenmoor
