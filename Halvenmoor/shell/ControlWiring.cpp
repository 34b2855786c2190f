#include "Halvenmoor/shell/ControlWiring.h"

#include "Halvenmoor/shell/AppEnvironment.h"
#include "Halvenmoor/shell/ServiceCalls.h"

namespace halvenmoor {

ControlServices controlServices(AppEnvironment& environment) {
    ControlServices services;
    services.blocks = storedBlocksCall(environment);
    services.block = storedBlockCall(environment);
    services.save = saveBlockCall(environment);
    services.overflow = blocksOverflowCall(environment);
    services.held = blocksHeldCall(environment);
    services.locks = &environment.locks();
    services.state = [&environment] { return environment.monitor().state(); };
    services.refreshState = refreshCall(environment);
    services.startSession = [&environment](const StartSessionRequest& request, QObject* context,
                                           ControlServices::SessionStarted done) {
        environment.startSession(request, context,
                                 [done = std::move(done)](const DaemonReply<Session>& reply) {
                                     if (reply.ok()) {
                                         done(reply.value(), nullptr);
                                     } else {
                                         done(std::nullopt, reply.error());
                                     }
                                 });
    };
    services.history = [&environment] { return environment.history().records(); };
    services.schedules = [&environment] { return environment.schedules().schedules(); };
    services.places = [&environment] { return environment.places().places(); };
    services.placesReadable = [&environment] { return !environment.places().unreadable(); };
    services.locationAllowed = locationAllowedCall(environment);
    services.scanApps = scannedApps;
    services.clock = environment.sharedClock();
    return services;
}

} // namespace halvenmoor
