#include "Halvenmoor/enforcement/DaemonFeed.h"

#include "Halvenmoor/enforcement/DaemonClient.h"
#include "platform/CurrentUser.h"

namespace halvenmoor {

void DaemonFeed::setStandingApps(std::set<std::string> bundleIDs) {
    client_.post([apps = std::move(bundleIDs), owner = currentUserID()](Daemon& daemon) mutable {
        daemon.setStandingApps(std::move(apps), owner);
    });
}

void DaemonFeed::setSchedules(ScheduleSet set) {
    client_.post([set = std::move(set)](Daemon& daemon) { daemon.setSchedules(set); });
}

} // namespace halvenmoor
