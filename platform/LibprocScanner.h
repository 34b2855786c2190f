#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "daemon/ProcessScanner.h"
#include "platform/AppProcesses.h"
#include "platform/BundleIDCache.h"
#include "platform/ProcessSignaller.h"
#include "platform/ProcessTable.h"

namespace halvenmoor {

// The daemon's process scanner: the running processes of installed apps, each
// with its owner, found through the process table and the installed apps
// (AppProcesses tells which app a process belongs to); closing goes through
// the signaller, politely first and by force two seconds later, and only
// ever to the process that was meant.
class LibprocScanner final : public ProcessScanner {
  public:
    // The system's process table, the apps installed for the user and the
    // system's signals.
    LibprocScanner();
    LibprocScanner(std::shared_ptr<const ProcessTable> table, std::shared_ptr<ProcessSignaller> signaller,
                   std::shared_ptr<BundleIDCache> cache, std::shared_ptr<AppProcesses> apps = nullptr);

    // One record for each app a process belongs to, in process order; the
    // owner is 0 when it can't be read.
    std::vector<RunningApp> scan() override;
    // SIGTERM now and, when the same process still runs two seconds later,
    // SIGKILL. Nothing at all when the process is gone.
    void terminate(std::int32_t pid) override;
    std::optional<std::uint32_t> uid(std::int32_t pid) override;
    // The process as it runs now (its pid with its start time), so that a
    // later signal can't reach a new process that was given the same pid.
    std::optional<ProcessIdentity> startTime(std::int32_t pid) const;

  private:
    std::shared_ptr<const ProcessTable> table_;
    std::shared_ptr<ProcessSignaller> signaller_;
    std::shared_ptr<BundleIDCache> cache_;
    std::shared_ptr<AppProcesses> apps_;
};

} // namespace halvenmoor
