#include "Halvenmoor/shell/BlocksWiring.h"

#include "Halvenmoor/shell/AppEnvironment.h"
#include "Halvenmoor/shell/ServiceCalls.h"
#include "daemon/Daemon.h"

namespace halvenmoor {

BlocksServices blocksServices(AppEnvironment& environment) {
    BlocksServices services;
    services.store = &environment.blocks();
    services.locks = &environment.locks();
    return services;
}

BlockEditorServices blockEditorServices(AppEnvironment& environment) {
    BlockEditorServices services;
    services.storedBlock = storedBlockCall(environment);
    services.save = saveBlockCall(environment);
    services.overflow = blocksOverflowCall(environment);
    services.held = blocksHeldCall(environment);
    services.remove = [&environment](const Uuid& id) { return environment.blocks().remove(id); };
    services.blocks = storedBlocksCall(environment);
    services.locks = &environment.locks();
    services.settingsLock = [&environment]() -> std::optional<SettingsLock> {
        const SettingsLock& value = environment.settingsLock().value();
        if (value.lock.kind() == BlockLock::Kind::none) {
            return std::nullopt;
        }
        return value;
    };
    services.canClose = [](std::string_view bundleID) { return Daemon::canClose(bundleID); };
    services.unlockSettings = [&environment](const QString& blockName, QWidget* over) {
        environment.sheets().openSettingsUnlock(UnlockPurpose::blocks, blockName, over);
    };
    services.unlockBlock = [&environment](const Block& stored, QWidget* over) {
        environment.sheets().openUnlockSheet(stored, over);
    };
    services.installedApps = scannedApps;
    return services;
}

} // namespace halvenmoor
