#include "Halvenmoor/shell/SettingsWiring.h"

#include "Halvenmoor/shell/AppEnvironment.h"
#include "daemon/Daemon.h"

namespace halvenmoor {

UninstallServices uninstallServices(AppEnvironment& environment) {
    UninstallServices services;
    services.locks = &environment.locks();
    services.onDaemon = [&environment](std::function<int(Daemon&)> operation, QObject* context,
                                       std::function<void(int)> done) {
        environment.client().call(std::move(operation), context,
                                  [done = std::move(done)](const DaemonReply<int>& reply) {
                                      done(reply.ok() ? reply.value() : Uninstaller::failed);
                                  });
    };
    services.keeperOn = [&environment] {
        BackgroundKeeper& keeper = environment.background();
        return keeper.agent().keepAgentInstalled() || keeper.status() == BackgroundKeeper::Status::enabled;
    };
    services.setKeeper = [&environment](bool on) { return environment.background().setEnabled(on); };
    services.background = environment.startedInBackground();
    return services;
}

} // namespace halvenmoor
