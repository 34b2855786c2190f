#include "Halvenmoor/shell/LocksWiring.h"

#include "Halvenmoor/browser/BrowsersClosedByLock.h"
#include "Halvenmoor/shell/AppEnvironment.h"
#include "Halvenmoor/shell/ServiceCalls.h"

namespace halvenmoor {

LockSheetServices lockSheetServices(AppEnvironment& environment) {
    LockSheetServices services;
    services.storedBlock = storedBlockCall(environment);
    services.save = saveBlockCall(environment);
    services.locks = &environment.locks();
    services.settingsCoversBlocks = [&environment] {
        return environment.settingsLock().value().coversBlocks;
    };
    services.placesAuthorizedAlways = locationAllowedCall(environment);
    services.placeNames = [&environment](const std::set<Uuid>& ids) {
        std::vector<std::string> names;
        for (const Place& place : environment.places().places()) {
            if (ids.contains(place.id)) {
                names.push_back(place.name);
            }
        }
        return names;
    };
    services.browsersClosedByLock = [&environment] { return browsersClosedByLock(*environment.browsers()); };
    return services;
}

UnlockSheetServices unlockSheetServices(AppEnvironment& environment) {
    UnlockSheetServices services;
    services.storedBlock = storedBlockCall(environment);
    services.save = saveBlockCall(environment);
    services.locks = &environment.locks();
    services.backOff = &environment.backOff();
    services.clock = environment.sharedClock();
    services.locationKnown = [&environment] { return environment.places().presence().inside.has_value(); };
    return services;
}

SettingsLockServices settingsLockServices(AppEnvironment& environment) {
    SettingsLockServices services;
    services.store = &environment.settingsLock();
    services.monitorNow = [&environment] { return environment.monitor().now(); };
    services.locks = &environment.locks();
    services.chooseLock = [&environment](QWidget* over) {
        ObservableSettingsLockStore& store = environment.settingsLock();
        environment.sheets().openLockSheet(store.asBlock(), over,
                                           [&store](const BlockLock& lock) { store.setLock(lock); });
    };
    services.unlock = [&environment](QWidget* over) {
        environment.sheets().openSettingsUnlock(UnlockPurpose::settings, std::nullopt, over);
    };
    return services;
}

} // namespace halvenmoor
