#include "Halvenmoor/shell/DaemonFeed.h"

#include "Halvenmoor/enforcement/DaemonClient.h"

#include <unistd.h>

namespace halvenmoor {

std::uint32_t DaemonFeed::ownerUID() { return static_cast<std::uint32_t>(::getuid()); }

void DaemonFeed::setStandingApps(std::set<std::string> bundleIDs) {
    client_.post([apps = std::move(bundleIDs), owner = ownerUID()](Daemon& daemon) mutable {
        daemon.setStandingApps(std::move(apps), owner);
    });
}

void DaemonFeed::setSchedules(ScheduleSet set) {
    client_.post([set = std::move(set)](Daemon& daemon) { daemon.setSchedules(set); });
}

} // namespace halvenmoor
