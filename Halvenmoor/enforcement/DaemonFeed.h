#pragma once

#include <set>
#include <string>

#include "daemon/ScheduleSet.h"

namespace halvenmoor {

class DaemonClient;

// Hands the daemon what the app decides outside sessions: the standing apps
// and the schedules. Each set goes into the daemon's first-in, first-out
// queue at the moment it is decided, so the sets reach the daemon in the
// order they were worked out and an older one never lands after a newer.
class DaemonFeed {
  public:
    explicit DaemonFeed(DaemonClient& client) : client_(client) {}

    // With this process's real user as the owner.
    void setStandingApps(std::set<std::string> bundleIDs);
    void setSchedules(ScheduleSet set);

  private:
    DaemonClient& client_;
};

} // namespace halvenmoor
