#include "Halvenmoor/enforcement/EnforcementPass.h"

#include "HalvenmoorCore/model/EnforcementPlan.h"
#include "daemon/ScheduleSet.h"

namespace halvenmoor {

EnforcementPass::EnforcementPass(Services services)
    : services_(std::move(services)), feed_(*services_.client) {}

void EnforcementPass::apply() {
    const auto plan =
        EnforcementPlan::make(services_.blocks(), services_.settingsLock(), services_.presence(),
                              services_.openUsage(), services_.clock->now());
    services_.setLocationNeeded(plan.locationNeeded);
    services_.setBrowserBlocks(plan.kept);
    feed_.setStandingApps(plan.standingApps);
}

void EnforcementPass::pushSchedules() {
    feed_.setSchedules(ScheduleSet{services_.schedules(), services_.blocks()});
}

void EnforcementPass::polled() {
    const LockQuestions& locks = *services_.locks;
    services_.setSitesLocked(locks.isAnySiteBlockLocked());
    // The guard runs while anything is locked.
    services_.setGuardLocked(locks.isBlockOrSettingsLocked());
    if (!pushedSchedules_ && services_.daemonReachable()) {
        pushedSchedules_ = true;
        pushSchedules();
    }
}

} // namespace halvenmoor
