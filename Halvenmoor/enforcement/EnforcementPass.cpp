#include "Halvenmoor/enforcement/EnforcementPass.h"

#include <set>
#include <vector>

#include "HalvenmoorCore/model/EnforcementPlan.h"
#include "daemon/ScheduleSet.h"

namespace halvenmoor {

EnforcementPass::EnforcementPass(Services services)
    : services_(std::move(services)), feed_(*services_.client) {}

void EnforcementPass::apply() {
    auto plan = EnforcementPlan::make(services_.blocks(), services_.settingsLock(), services_.presence(),
                                      services_.openUsage(), services_.clock->now());
    services_.setLocationNeeded(plan.locationNeeded);
    services_.setBrowserBlocks(plan.kept);
    feed_.setStandingApps(std::move(plan.standingApps));
}

void EnforcementPass::pushSchedules() {
    // Only the blocks the schedules start: the daemon looks no other up,
    // and it keeps and writes all it is given on every change of a block,
    // which can hold tens of thousands of sites.
    const std::vector<Schedule>& schedules = services_.schedules();
    std::set<Uuid> started;
    for (const Schedule& schedule : schedules) {
        started.insert(schedule.blockID);
    }
    std::vector<Block> blocks;
    for (const Block& block : services_.blocks()) {
        if (started.contains(block.id)) {
            blocks.push_back(block);
        }
    }
    feed_.setSchedules(ScheduleSet{schedules, std::move(blocks)});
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
