#include "Halvenmoor/shell/OnboardingWiring.h"

#include <memory>

#include <QApplication>
#include <QPointer>

#include "Halvenmoor/browser/BrowserRows.h"
#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/onboarding/OnboardingRedoSection.h"
#include "Halvenmoor/onboarding/OnboardingView.h"
#include "Halvenmoor/settings/BackgroundKeeper.h"
#include "Halvenmoor/shell/AppEnvironment.h"
#include "Halvenmoor/shell/RootGate.h"
#include "Halvenmoor/ui/BlockIcon.h"
#include "Halvenmoor/ui/Symbols.h"
#include "platform/Administrator.h"
#include "platform/AppOpener.h"
#include "platform/XdgInstalledApps.h"

namespace halvenmoor {

OnboardingServices onboardingServices(AppEnvironment& environment, BrowserViewSource& browserViews) {
    OnboardingServices services;
    services.defaults = &environment.defaults();
    services.isAdmin = isAdministrator();
    services.plan.blocks = &environment.blocks().store();
    services.plan.settingsLock = &environment.settingsLock().store();
    services.plan.domains = environment.presetDomains();
    services.plan.now = [&environment] { return environment.clock().now(); };

    auto apps = std::make_shared<AppOpener>(std::make_shared<XdgInstalledApps>());
    auto blocker = environment.browsers();
    services.demoSite.hasApp = [apps, blocker](const std::string& bundleID) {
        return blocker->readWhileLocked(bundleID) || apps->application(bundleID).has_value();
    };
    // In the copy that is read, whatever profile folder it runs with; the
    // app's own launcher would open the browser's default profile.
    services.demoSite.open = [apps, blocker](const std::string& bundleID, const std::string& address) {
        if (blocker->openInReadCopy(bundleID, address)) {
            return;
        }
        if (const auto app = apps->application(bundleID)) {
            (void)apps->open(*app, address);
        }
    };
    services.demoSite.watchBlockPage = [&environment](QObject* receiver, std::function<void()> served) {
        return QObject::connect(&environment.blockPage(), &BlockPageService::blockPageServed, receiver,
                                std::move(served));
    };

    services.connectedBrowser = [blocker] { return blocker->readyForALock(); };
    services.browserReadiness = [blocker] {
        if (blocker->readyForALock()) {
            return TryItBrowser::ready;
        }
        return blocker->hidesPrivateWindows() ? TryItBrowser::privateWindowsHidden : TryItBrowser::none;
    };
    services.onBrowsersChanged = [blocker](QObject* receiver, std::function<void()> changed) {
        QObject::connect(blocker.get(), &BrowserBlocker::changed, receiver, std::move(changed));
    };
    services.onSettingsLockChanged = [&environment](QObject* receiver, std::function<void()> changed) {
        QObject::connect(&environment.settingsLock(), &ObservableSettingsLockStore::valueChanged, receiver,
                         std::move(changed));
    };
    services.makeBrowserRows = [&browserViews] { return new BrowserRows(browserViews); };
    services.makeBlockIcon = [](const QString& icon, int side) -> QWidget* {
        return new BlockIcon(icon, side);
    };
    services.blockArt = [](const QString& icon, qreal ratio) {
        return templatePixmap(blockArtResource(blockArtFromIcon(icon.toStdString())), QSizeF(36, 36),
                              color(PaletteColor::ink), ratio);
    };
    BackgroundKeeper& keeper = environment.background();
    services.shield.keepAgentInstalled = [&keeper] { return keeper.agent().keepAgentInstalled(); };
    services.shield.keepsBlocking = [&keeper] {
        return keeper.status() == BackgroundKeeper::Status::enabled;
    };
    services.shield.refreshKeeper = [&keeper] { keeper.refreshStatus(); };
    services.shield.keepBlocking = [&keeper] { keeper.setEnabled(true); };
    // The desktop's settings of user accounts, where it has them.
    services.openUsersAndGroups = [] { (void)AppOpener::startDetached({"gnome-control-center", "users"}); };
    return services;
}

QWidget* makeOnboardingFlow(OnboardingServices services, QWidget* gate) {
    auto* view = new OnboardingView(std::move(services), gate);
    if (auto* rootGate = qobject_cast<RootGate*>(gate)) {
        // Queued: the flow's own button is still on the stack.
        QObject::connect(view, &OnboardingView::completed, rootGate, &RootGate::refresh,
                         Qt::QueuedConnection);
    }
    return view;
}

SettingsServices::Maker onboardingRedoMaker(QSettings& defaults, RootGate* gate) {
    return [&defaults, gate = QPointer<RootGate>(gate)](QWidget* parent) -> QWidget* {
        auto* redo = new OnboardingRedoSection(defaults, parent);
        if (gate) {
            // Queued: the section's own button is still on the stack, and
            // the page holding it goes when the gate shows the flow.
            QObject::connect(redo, &OnboardingRedoSection::redone, gate, &RootGate::refresh,
                             Qt::QueuedConnection);
        }
        return redo;
    };
}

} // namespace halvenmoor
