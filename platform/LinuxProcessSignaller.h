#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "HalvenmoorCore/support/Clock.h"
#include "platform/ProcProcessTable.h"
#include "platform/ProcessSignaller.h"

namespace halvenmoor {

// Signals through a pidfd where the kernel has them: once the pidfd is open
// and the start time still matches, every later signal through it reaches that
// process or none. Without pidfds the start time is checked before each kill.
//
// The SIGKILL follow-ups of terminate() wait on one worker thread that the
// object starts on first use and joins when it is destroyed; follow-ups still
// waiting then are dropped, as they would be if the process ended.
class LinuxProcessSignaller final : public ProcessSignaller {
  public:
    static constexpr std::chrono::milliseconds killDelay{2000};

    // `clock` measures the wait before each SIGKILL (the system clock when null).
    explicit LinuxProcessSignaller(std::shared_ptr<Clock> clock = nullptr);
    ~LinuxProcessSignaller() override;
    LinuxProcessSignaller(const LinuxProcessSignaller&) = delete;
    LinuxProcessSignaller& operator=(const LinuxProcessSignaller&) = delete;

    bool terminate(const ProcessIdentity& process) override;
    bool signal(const ProcessIdentity& process, int signalNumber) override;

  private:
    struct FollowUp {
        Clock::Monotonic due;
        ProcessIdentity process;
        int pidfd = -1; // -1 when the kernel gave none
    };

    // A pidfd for the process when its identity still matches (or -1 when
    // pidfds are unavailable and the identity matched); nullopt when it doesn't.
    std::optional<int> open(const ProcessIdentity& process) const;
    bool send(const ProcessIdentity& process, int pidfd, int signalNumber) const;
    void run();

    std::shared_ptr<Clock> clock_;
    ProcProcessTable table_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<FollowUp> pending_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace halvenmoor
