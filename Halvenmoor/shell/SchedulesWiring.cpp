#include "Halvenmoor/shell/SchedulesWiring.h"

#include <QPointer>

#include "Halvenmoor/shell/AppEnvironment.h"
#include "Halvenmoor/shell/ServiceCalls.h"

namespace halvenmoor {

SchedulesServices schedulesServices(AppEnvironment& environment, QWidget* over) {
    SchedulesServices services;
    services.store = &environment.schedules();
    services.blocks = storedBlocksCall(environment);
    services.guardAvailable = [&environment] { return environment.monitor().state().guardAvailable; };
    // Guarded: the window is the caller's, not the environment's.
    services.unlockSettings = [&environment, over = QPointer<QWidget>(over)](
                                  const std::optional<QString>& name, std::function<void()> closed) {
        environment.sheets().openSettingsUnlock(UnlockPurpose::blocks, name, over, std::move(closed));
    };
    return services;
}

} // namespace halvenmoor
