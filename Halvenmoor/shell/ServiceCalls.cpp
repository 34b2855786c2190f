#include "Halvenmoor/shell/ServiceCalls.h"

#include <memory>

#include <QObject>

#include "Halvenmoor/enforcement/InstalledAppsProvider.h"
#include "Halvenmoor/shell/AppEnvironment.h"

namespace halvenmoor {

std::function<const std::vector<Block>&()> storedBlocksCall(AppEnvironment& environment) {
    return [&environment]() -> const std::vector<Block>& { return environment.blocks().blocks(); };
}

std::function<std::optional<Block>(const Uuid&)> storedBlockCall(AppEnvironment& environment) {
    return [&environment](const Uuid& id) { return environment.blocks().block(id); };
}

std::function<bool(const Block&, bool, bool)> saveBlockCall(AppEnvironment& environment) {
    return [&environment](const Block& block, bool allowLocked, bool allowSiteLock) {
        return environment.blocks().save(block, allowLocked, allowSiteLock);
    };
}

std::function<std::optional<BlocksOverflow>(const Block&)> blocksOverflowCall(AppEnvironment& environment) {
    return [&environment](const Block& block) { return environment.blocks().overflow(block); };
}

std::function<bool()> blocksHeldCall(AppEnvironment& environment) {
    return [&environment] { return environment.blocks().held(); };
}

std::function<bool()> locationAllowedCall(AppEnvironment& environment) {
    return [&environment] { return environment.places().authorization() == LocationSource::authorized; };
}

std::function<void(QObject*, std::function<void()>)> refreshCall(AppEnvironment& environment) {
    return [&environment](QObject* context, std::function<void()> done) {
        SessionMonitor& monitor = environment.monitor();
        // Reads run in order on the daemon's queue: the next refresh to end
        // is the one asked for here or a later one.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&monitor, &SessionMonitor::refreshed, context,
                                       [connection, done = std::move(done)] {
                                           QObject::disconnect(*connection);
                                           done();
                                       });
        monitor.refreshState();
    };
}

std::vector<AppChoice> scannedApps() {
    InstalledAppsProvider provider;
    provider.refresh();
    std::vector<AppChoice> apps;
    apps.reserve(provider.apps().size());
    for (const auto& app : provider.apps()) {
        apps.emplace_back(app.bundleID, app.name, app.path, app.recognised);
    }
    return apps;
}

} // namespace halvenmoor
