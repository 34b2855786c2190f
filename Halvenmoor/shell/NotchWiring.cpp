#include "Halvenmoor/shell/NotchWiring.h"

#include "Halvenmoor/browser/BrowserStatusLine.h"
#include "Halvenmoor/sessions/SessionErrorMessage.h"
#include "Halvenmoor/shell/AppEnvironment.h"
#include "Halvenmoor/shell/ServiceCalls.h"
#include "daemon/Daemon.h"

namespace halvenmoor {

NotchModel::Services notchModelServices(AppEnvironment& environment) {
    NotchModel::Services services;
    services.settings = &environment.notchSettings();
    services.clock = environment.sharedClock();
    services.blocks = storedBlocksCall(environment);
    services.block = storedBlockCall(environment);
    services.startSession = [&environment](const StartSessionRequest& request, QObject* context,
                                           std::function<void(std::optional<QString>)> done) {
        environment.startSession(request, context,
                                 [done = std::move(done)](const DaemonReply<Session>& reply) {
                                     done(startSessionErrorMessage(reply.error()));
                                 });
    };
    services.requestEnd = [&environment](QObject* context, std::function<void()> done) {
        environment.client().call([](Daemon& daemon) { return daemon.requestEnd(); }, context,
                                  [done = std::move(done)](const DaemonReply<EndChallenge>&) { done(); });
    };
    services.refresh = [&environment] { environment.monitor().refreshState(); };
    return services;
}

NotchController::Services notchControllerServices(AppEnvironment& environment) {
    NotchController::Services services;
    NotchViewServices& view = services.view;
    view.model = &environment.notch();
    view.settings = &environment.notchSettings();
    view.closing = [&environment] { return environment.browsers()->closing(); };
    view.closingDetail = [](const BrowserClosingCountdown& closing) {
        return browserClosingDetail(closing, ClosingWording::brief);
    };
    view.closingFix = [](const BrowserClosingCountdown& closing) {
        return closing.canConnect ? browserFixTitle(closing.account().fix()) : std::nullopt;
    };
    view.connecting = [&environment] { return environment.browsers()->connecting(); };
    view.pass = [&environment](Date now) { return environment.opens().firstPass(now); };
    view.session = [&environment] { return environment.monitor().state().activeSession; };
    view.progress = [&environment] { return environment.monitor().progress(); };
    view.remaining = [&environment] { return environment.monitor().remaining(); };
    view.blocked = [&environment] { return environment.monitor().state().recentBlocked; };
    view.monitorNow = [&environment] { return environment.monitor().now(); };
    // The offer's button takes the same path as the blocks screen's Open.
    view.openBlock = [&environment](const Uuid& block) { environment.opens().open(block); };
    view.closePass = [&environment](const Uuid& block) { environment.passes().close(block); };
    view.connect = [&environment](const Browser& browser) {
        const BrowserAccount* account = findAccount(environment.browsers()->accounts(), browser.id);
        const bool folder = account != nullptr && account->fix() == BrowserAccount::Fix::retryFolder;
        environment.browsers()->fixBrowser(browser);
        // The island names a folder left alone in a few words: the window
        // says why, beside the same button.
        if (folder) {
            environment.showMainWindow();
        }
    };
    view.showApp = [&environment] { environment.showMainWindow(); };
    view.follow = [&environment](QObject* context, std::function<void()> changed) {
        QObject::connect(&environment.monitor(), &SessionMonitor::refreshed, context, changed);
        QObject::connect(environment.browsers().get(), &BrowserBlocker::changed, context, changed);
        QObject::connect(&environment.passes(), &ObservableOpenPasses::usageChanged, context, changed);
        QObject::connect(&environment.blocks(), &ObservableBlocksStore::blocksChanged, context, changed);
    };
    services.hasSomethingToShow = [&environment] { return environment.opens().passRuns(); };
    return services;
}

} // namespace halvenmoor
