#include "Halvenmoor/shell/SessionsWiring.h"

#include "Halvenmoor/shell/AppEnvironment.h"
#include "Halvenmoor/shell/ServiceCalls.h"
#include "daemon/Daemon.h"

namespace halvenmoor {

SessionServices sessionServices(AppEnvironment& environment) {
    SessionServices services;
    services.block = storedBlockCall(environment);
    services.startSession = [&environment](const StartSessionRequest& request, QObject* context,
                                           std::function<void(std::exception_ptr)> done) {
        environment.startSession(
            request, context,
            [done = std::move(done)](const DaemonReply<Session>& reply) { done(reply.error()); });
    };
    services.requestEnd =
        [&environment](QObject* context,
                       std::function<void(std::optional<EndChallenge>, std::exception_ptr)> done) {
            environment.client().call([](Daemon& daemon) { return daemon.requestEnd(); }, context,
                                      [done = std::move(done)](const DaemonReply<EndChallenge>& reply) {
                                          done(reply.ok() ? std::optional(reply.value()) : std::nullopt,
                                               reply.error());
                                      });
        };
    services.cancelPendingEnd = [&environment](QObject* context, std::function<void()> done) {
        environment.client().call([](Daemon& daemon) { daemon.cancelPendingEnd(); }, context,
                                  [done = std::move(done)](const DaemonReply<std::monostate>&) { done(); });
    };
    services.submitEndChallenge = [&environment](const std::string& typed, QObject* context,
                                                 std::function<void(bool)> done) {
        environment.client().call(
            [typed](Daemon& daemon) { return daemon.submitEndChallenge(typed); }, context,
            [done = std::move(done)](const DaemonReply<bool>& reply) { done(reply.ok() && reply.value()); });
    };
    services.refresh = refreshCall(environment);
    return services;
}

} // namespace halvenmoor
