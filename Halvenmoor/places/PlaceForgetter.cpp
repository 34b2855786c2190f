#include "Halvenmoor/places/PlaceForgetter.h"

#include "HalvenmoorCore/model/SettingsLock.h"

namespace halvenmoor {

bool PlaceForgetter::forget(const Uuid& place) const {
    const Date now = services_.locks->lockTime();
    const auto plan = services_.locks->forgetPlace(place, now);
    if (plan.refused) {
        return false;
    }
    for (const Block& block : plan.changedBlocks) {
        // A block that kept the place in its lock keeps the place too: a
        // lock never names a place that is gone.
        if (!services_.saveBlock(block)) {
            return false;
        }
    }
    if (plan.settingsLock) {
        services_.setSettingsLock(*plan.settingsLock);
        if (plan.keepSettingsOpen) {
            services_.setSettingsOpenUntil(now + SettingsLock::openTime);
        }
    }
    services_.places->remove(place);
    return true;
}

} // namespace halvenmoor
