#include "Halvenmoor/shell/HalvenmoorApp.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "Halvenmoor/blocks/BlockEditor.h"
#include "Halvenmoor/blocks/BlockRowLook.h"
#include "Halvenmoor/blocks/BlocksView.h"
#include "Halvenmoor/browser/BrowserBlocker.h"
#include "Halvenmoor/browser/BrowserProtectionCard.h"
#include "Halvenmoor/browser/BrowserRows.h"
#include "Halvenmoor/browser/BrowserViewSource.h"
#include "Halvenmoor/browser/ClosingBanner.h"
#include "Halvenmoor/control/ClaudeSection.h"
#include "Halvenmoor/enforcement/LockGuardSection.h"
#include "Halvenmoor/enforcement/SessionMonitor.h"
#include "Halvenmoor/locks/LeaveWatcher.h"
#include "Halvenmoor/locks/NoPasteTextField.h"
#include "Halvenmoor/look/AppLook.h"
#include "Halvenmoor/notch/NotchSection.h"
#include "Halvenmoor/opens/OpenControl.h"
#include "Halvenmoor/opens/OpensList.h"
#include "Halvenmoor/schedules/SchedulesView.h"
#include "Halvenmoor/sessions/HistoryView.h"
#include "Halvenmoor/sessions/HomeView.h"
#include "Halvenmoor/sessions/InsightsCard.h"
#include "Halvenmoor/sessions/NowView.h"
#include "Halvenmoor/sessions/SessionErrorMessage.h"
#include "Halvenmoor/sessions/SessionRing.h"
#include "Halvenmoor/settings/BackgroundSection.h"
#include "Halvenmoor/settings/SettingsView.h"
#include "Halvenmoor/settings/UninstallSection.h"
#include "Halvenmoor/settings/UpdateNotice.h"
#include "Halvenmoor/settings/UpdatesSection.h"
#include "Halvenmoor/shell/AppEnvironment.h"
#include "Halvenmoor/shell/BlocksWiring.h"
#include "Halvenmoor/shell/LocksWiring.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/shell/MenuBarExtra.h"
#include "Halvenmoor/shell/MenuBarPanel.h"
#include "Halvenmoor/shell/OnboardingWiring.h"
#include "Halvenmoor/shell/OpensWiring.h"
#include "Halvenmoor/shell/RootGate.h"
#include "Halvenmoor/shell/RootView.h"
#include "Halvenmoor/shell/SchedulesWiring.h"
#include "Halvenmoor/shell/ServiceCalls.h"
#include "Halvenmoor/shell/SessionsWiring.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/text/DisplayTexts.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/tour/TourModel.h"
#include "Halvenmoor/tour/TourOverlay.h"
#include "Halvenmoor/tour/TourSettingsSection.h"
#include "Halvenmoor/ui/BlockIcon.h"
#include "platform/LaunchMode.h"
#include "platform/TerminationSignal.h"
#include "platform/desktop/UserDefaults.h"

namespace halvenmoor {

void HalvenmoorApp::setUpApplication() {
    QApplication::setApplicationName(QStringLiteral("Halvenmoor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Halven Moor"));
    QApplication::setDesktopFileName(QStringLiteral("com.halvenmoor.app"));
    // Closing the last window leaves the app running with its menu-bar item.
    QApplication::setQuitOnLastWindowClosed(false);
    installAppLook();
}

int HalvenmoorApp::main(int& argc, char** argv) {
    QApplication application(argc, argv);
    setUpApplication();

    HalvenmoorApp app(launchedInBackground());
    app.makeScenes();
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &app.delegate(),
                     [&app] { app.delegate().applicationWillTerminate(); });
    QTimer::singleShot(0, &app.delegate(), [&app] { app.delegate().applicationDidFinishLaunching(); });
    const int code = QApplication::exec();
    // The user's Quit ends the app, not the blocking. SIGTERM is left out:
    // it is how a session ends, and an agent started then would outlive it.
    if (!TerminationSignal::requested()) {
        app.env().background().keepAgentRunning();
    }
    return code;
}

HalvenmoorApp::HalvenmoorApp(bool background, QObject* parent)
    : QObject(parent), background_(background), delegate_(background) {}

HalvenmoorApp::~HalvenmoorApp() {
    // Windows first: they read the services.
    extra_.reset();
    delete window_;
    delete browserViews_;
    env_.reset();
}

BrowserViewSource& HalvenmoorApp::browserViews() {
    if (browserViews_ == nullptr) {
        browserViews_ = BrowserViewSource::following(*env().browsers(), this);
    }
    return *browserViews_;
}

AppEnvironment& HalvenmoorApp::env() {
    if (!env_) {
        env_ = std::make_unique<AppEnvironment>();
    }
    return *env_;
}

MainWindow* HalvenmoorApp::mainWindow() const {
    return window_;
}

void HalvenmoorApp::makeScenes() {
    makeMainWindow();
    makeMenuBarExtra();
}

void HalvenmoorApp::makeMainWindow() {
    window_ = new MainWindow;
    BrowserViewSource& browsers = browserViews();
    auto* gate = new RootGate(
        env(), env().defaults(),
        [this, &browsers](QWidget* parent) {
            auto* root = new RootView(userDefaults(), parent);
            root->setSectionScreen(AppSection::blocks, makeBlocksView(root));
            auto* schedules = new SchedulesView(schedulesServices(env(), root), root);
            QObject::connect(&env().blocks(), &ObservableBlocksStore::blocksChanged, schedules,
                             &SchedulesView::refresh);
            root->setSectionScreen(AppSection::schedules, schedules);
            connectSettingsOpen(*root);
            connectTour(*root);
            // The banner of browsers about to be closed, above every screen.
            root->setClosingBanner(new ClosingBanner(browsers));
            auto closing = [root, &browsers] { root->setBrowsersClosing(!browsers.state().closing.empty()); };
            QObject::connect(&browsers, &BrowserViewSource::changed, root, closing);
            closing();
            root->setSectionScreen(AppSection::home, makeHomeView(*root));
            root->setSectionScreen(AppSection::now, makeNowView(root));
            root->setSectionScreen(AppSection::history, new HistoryView(env().history(), env().clock(),
                                                                        Calendar::current(), root));
            root->setSectionScreen(AppSection::settings,
                                   new SettingsView(settingsServices(qobject_cast<RootGate*>(parent))));
            connectUpdateNotice(*root);
            return root;
        },
        [this, &browsers](QWidget* parent) {
            return makeOnboardingFlow(onboardingServices(env(), browsers), parent);
        });
    window_->setContent(gate);
    // Never larger than the screen: there Home scrolls.
    QSize size = MainWindow::defaultSize();
    if (const QScreen* screen = window_->screen()) {
        size = size.boundedTo(screen->availableSize());
    }
    window_->resize(size.expandedTo(window_->minimumSize()));
    if (!background_) {
        window_->show();
    }
}

SettingsServices HalvenmoorApp::settingsServices(RootGate* gate) {
    AppEnvironment& environment = env();
    SettingsServices services;
    services.defaults = &userDefaults();
    services.locks = &environment.locks();
    services.followLock = [&environment](QObject* context, std::function<void()> changed) {
        ObservableSettingsLockStore& lock = environment.settingsLock();
        QObject::connect(&lock, &ObservableSettingsLockStore::valueChanged, context, changed);
        QObject::connect(&lock, &ObservableSettingsLockStore::openUntilChanged, context, changed);
    };
    services.lockedView = [&environment](QWidget* parent) {
        return new LockedSettingsView(settingsLockServices(environment), parent);
    };
    services.browserRows = [this](QWidget* parent) { return new BrowserRows(browserViews(), parent); };
    PlacesStore& places = environment.places();
    services.location.authorization = [&places] { return places.authorization(); };
    services.location.requestAccess = [&places] { places.requestAuthorization(); };
    services.location.canOpenSettings = [&places] { return places.canOpenPrivacySettings(); };
    services.location.available = [&places] { return places.locationServiceAvailable(); };
    services.location.servicePackage = [&places] { return places.locationServicePackage(); };
    services.location.follow = [&places](QObject* context, std::function<void()> changed) {
        QObject::connect(&places, &PlacesStore::changed, context, std::move(changed));
    };
    services.settingsLock = [&environment](QWidget* parent) {
        return new SettingsLockSection(settingsLockServices(environment), parent);
    };
    services.lockGuard = [&environment](QWidget* parent) {
        return new LockGuardSection(LockGuardSwitches(userDefaults(), &environment.locks()), parent);
    };
    services.background = [&environment](QWidget* parent) {
        return new BackgroundSection(environment.background(), parent);
    };
    services.updates = [&environment](QWidget* parent) {
        return new UpdatesSection(environment.updater(), parent);
    };
    services.uninstall = [&environment](QWidget* parent) {
        return new UninstallSection(environment.uninstaller(), &environment.locks(), parent);
    };
    services.tour = [](QWidget* parent) { return new TourSettingsSection(TourModel::shared(), parent); };
    services.notch = [&environment](QWidget* parent) {
        // No screen here reports a camera notch, so the section always
        // offers the drawn one.
        std::optional<QString> unavailable;
        if (!NotchController::canPlaceWindows()) {
            unavailable = localized(
                QStringLiteral("This desktop doesn't let apps place the island, so it stays hidden."));
        }
        return new NotchSection(environment.notchSettings(), false, unavailable, parent);
    };
    services.claude = [](QWidget* parent) {
        return new ClaudeSection(ClaudeSection::defaultExecutable(), parent);
    };
    services.onboardingRedo = onboardingRedoMaker(environment.defaults(), gate);
    return services;
}

void HalvenmoorApp::connectTour(RootView& root) {
    TourModel& tour = TourModel::shared();
    root.setTourOverlayFactory([&tour](TourStep, int sidebarWidth, QWidget* parent) -> QWidget* {
        return new TourOverlay(tour, sidebarWidth, parent);
    });
    QObject::connect(&tour, &TourModel::stepChanged, &root,
                     [&root, &tour] { root.setTourStep(tour.step()); });
    root.setTourStep(tour.step());
    root.setTourHooks({[&tour] { return tour.shouldStart(); }, [&tour] { tour.markForcedShown(); },
                       [&tour](TourStep step) { tour.setStep(step); }});
}

void HalvenmoorApp::connectSettingsOpen(RootView& root) {
    AppEnvironment& environment = env();
    ObservableSettingsLockStore& settingsLock = environment.settingsLock();
    // The footer follows the lock, its open window and the monitor's clock.
    auto refresh = [&root, &environment] {
        const ObservableSettingsLockStore& lock = environment.settingsLock();
        root.setSettingsOpen(lock.value().lock.kind() != BlockLock::Kind::none, lock.openUntil(),
                             environment.monitor().now());
    };
    QObject::connect(&settingsLock, &ObservableSettingsLockStore::valueChanged, &root, refresh);
    QObject::connect(&settingsLock, &ObservableSettingsLockStore::openUntilChanged, &root, refresh);
    QObject::connect(&environment.monitor(), &SessionMonitor::refreshed, &root, refresh);
    // "Lock now" ends the open window; nothing is saved, the window is never stored.
    QObject::connect(&root, &RootView::lockNowRequested, &settingsLock,
                     [&settingsLock] { settingsLock.setOpenUntil(std::nullopt); });
    refresh();
}

void HalvenmoorApp::connectUpdateNotice(RootView& root) {
    Updater& updater = env().updater();
    // A notice for the offered version; it follows the language itself.
    auto refresh = [&root, &updater] {
        const auto offered = updater.offeredVersion();
        const auto* shown = qobject_cast<UpdateNotice*>(root.updateNotice());
        if ((shown != nullptr ? std::optional(shown->version()) : std::nullopt) == offered) {
            return;
        }
        root.setUpdateNotice(offered ? new UpdateNotice(updater, *offered) : nullptr);
    };
    QObject::connect(&updater, &Updater::offeredVersionChanged, &root, refresh);
    refresh();
}

void HalvenmoorApp::connectQuickStart(MenuBarPanel& panel, AppEnvironment& environment) {
    // The quick start's blocks, with their pictures.
    panel.setBlockIcons(blockMenuIcon);
    panel.setBlocks(storedBlocksCall(environment));
    QObject::connect(&environment.blocks(), &ObservableBlocksStore::blocksChanged, &panel,
                     &MenuBarPanel::blocksChanged);
    panel.setStartSession([&environment, &panel](const QuickStart& request,
                                                 std::function<void(std::optional<LocalizedText>)> done) {
        const auto block = environment.blocks().block(request.blockID);
        if (!block) {
            // Deleted since it was chosen.
            done(LocalizedText::lookedUp(QStringLiteral("Choose a block")));
            return;
        }
        environment.startSession(
            StartSessionRequest{*block, request.tier, request.duration}, &panel,
            [done](const DaemonReply<Session>& reply) { done(startSessionError(reply.error())); });
    });
}

SessionViewServices HalvenmoorApp::sessionViewServices() {
    AppEnvironment& environment = env();
    SessionViewServices services;
    services.session = sessionServices(environment);
    services.state = [&environment]() -> const DaemonState& { return environment.monitor().state(); };
    services.now = [&environment] { return environment.monitor().now(); };
    services.clock = environment.sharedClock();
    services.blocks = storedBlocksCall(environment);
    services.browserConnected = [&environment] { return environment.browsers()->anyConnected(); };
    services.browserWarning = [&environment] { return environment.browsers()->warning(); };
    services.blockIcon = blockMenuIcon;
    services.lockedExplained = [] {
        return userDefaults().value(QStringLiteral("lockedExplained"), false).toBool();
    };
    services.setLockedExplained = [] { userDefaults().setValue(QStringLiteral("lockedExplained"), true); };
    services.typingField = [](QWidget* parent, std::function<void(const QString&)> typed,
                              std::function<void()> left) {
        auto* field = new NoPasteTextField(localized(QStringLiteral("Type here")), parent);
        QObject::connect(field, &NoPasteTextField::typedChanged, field, std::move(typed));
        auto* watcher = new LeaveWatcher(field);
        QObject::connect(watcher, &LeaveWatcher::left, field, std::move(left));
        return SessionViewServices::TypingField{
            field, [field = QPointer<NoPasteTextField>(field)](const QString& text) {
                if (field && field->typed() != text) {
                    field->setTyped(text);
                }
            }};
    };
    return services;
}

QWidget* HalvenmoorApp::makeHomeView(RootView& root) {
    AppEnvironment& environment = env();
    HomeServices services;
    services.state = [&environment]() -> const DaemonState& { return environment.monitor().state(); };
    services.blocks = storedBlocksCall(environment);
    services.block = storedBlockCall(environment);
    services.locks = &environment.locks();
    services.browserWarning = [&environment] { return environment.browsers()->warning(); };
    services.blockIcon = [](const QString& icon, int side) -> QWidget* { return new BlockIcon(icon, side); };
    services.lockKindName = [](const BlockLock& lock) { return kindName(lock); };
    services.openSessions = [&root] { root.navigation().select(AppSection::now); };
    auto* insights = new InsightsCard(
        environment.history(), [&environment] { return environment.monitor().now(); }, environment.clock(),
        Calendar::current());
    auto* home =
        new HomeView(std::move(services), new BrowserProtectionCard(browserViews()), insights, &root);
    QObject::connect(&environment.monitor(), &SessionMonitor::stateChanged, home, &HomeView::refresh);
    // With the state too: a week that began while the app ran shows at the next change.
    QObject::connect(&environment.monitor(), &SessionMonitor::stateChanged, insights, &InsightsCard::refresh);
    QObject::connect(&environment.blocks(), &ObservableBlocksStore::blocksChanged, home, &HomeView::refresh);
    QObject::connect(environment.browsers().get(), &BrowserBlocker::changed, home, &HomeView::refresh);
    return home;
}

NowView* HalvenmoorApp::makeNowView(QWidget* parent) {
    AppEnvironment& environment = env();
    auto* view = new NowView(sessionViewServices(), parent);
    // The ring and the countdowns follow every look at the daemon; they
    // redraw only when their text changes.
    QObject::connect(&environment.monitor(), &SessionMonitor::refreshed, view, &NowView::refresh);
    QObject::connect(&environment.blocks(), &ObservableBlocksStore::blocksChanged, view, &NowView::refresh);
    QObject::connect(environment.browsers().get(), &BrowserBlocker::changed, view, &NowView::refresh);
    return view;
}

BlocksView* HalvenmoorApp::makeBlocksView(QWidget* parent) {
    AppEnvironment& environment = env();
    // The lock sheet is connected here as it joins.
    BlocksServices services = blocksServices(environment);
    services.openEditor = [&environment, parent](const Block& block, bool isNew) {
        auto* editor = new BlockEditor(blockEditorServices(environment), block, isNew, parent->window());
        editor->setAttribute(Qt::WA_DeleteOnClose);
        // The store, the session and the locks change while it is open.
        QObject::connect(&environment.blocks(), &ObservableBlocksStore::blocksChanged, editor,
                         &BlockEditor::refresh);
        QObject::connect(&environment.monitor(), &SessionMonitor::refreshed, editor, &BlockEditor::refresh);
        editor->open();
    };
    services.openLockSheet = [&environment, parent](const Block& block) {
        environment.sheets().openLockSheet(block, parent);
    };
    services.openUnlockSheet = [&environment, parent](const Block& block) {
        environment.sheets().openUnlockSheet(block, parent);
    };
    services.openSettingsUnlock = [&environment, parent](const Block& block, std::function<void()> closed) {
        environment.sheets().openSettingsUnlock(UnlockPurpose::blocks, QString::fromStdString(block.name),
                                                parent, std::move(closed));
    };
    // Each row's timed-open control, counting down with the monitor.
    services.makeRowAccessory = [&environment](const Block& block) -> QWidget* {
        auto* control = new OpenControl(openControlServices(environment), block);
        QObject::connect(&environment.monitor(), &SessionMonitor::refreshed, control, &OpenControl::refresh);
        QObject::connect(&environment.passes(), &ObservableOpenPasses::usageChanged, control,
                         &OpenControl::refresh);
        return control;
    };
    services.showRowAccessory = [](QWidget* accessory, const Block& block) {
        if (auto* control = qobject_cast<OpenControl*>(accessory)) {
            control->setBlock(block);
        }
    };
    auto* view = new BlocksView(std::move(services), parent);
    // The session, the locks and the browsers change without the store.
    QObject::connect(&environment.monitor(), &SessionMonitor::refreshed, view, &BlocksView::refresh);
    return view;
}

void HalvenmoorApp::makeMenuBarExtra() {
    extra_ = std::make_unique<MenuBarExtra>();
    AppEnvironment& environment = env();
    auto* panel = extra_->panel();
    panel->setClosingBanner(new ClosingBanner(browserViews()));
    QObject::connect(extra_.get(), &MenuBarExtra::openMainWindowRequested, this,
                     [&environment] { environment.showMainWindow(); });
    // The label follows the monitor (the running session and its clock) and
    // the browser blocker (browsers about to be closed, its status line).
    auto* ring = new SessionRing(72);
    panel->setSessionRing(ring);
    auto relabel = [this, &environment, panel, ring] {
        const SessionMonitor& monitor = environment.monitor();
        const BrowserBlocker& browsers = *environment.browsers();
        MenuBarLabelInput input;
        for (const auto& closing : browsers.closing()) {
            input.closing.push_back({QString::fromStdString(closing.browser.name), closing.seconds});
        }
        input.session = monitor.state().activeSession;
        input.monitorNow = monitor.now();
        input.clockNow = environment.clock().now();
        if (const auto pass = environment.opens().firstPass(std::max(input.monitorNow, input.clockNow))) {
            input.pass = TimedOpenPass{QString::fromStdString(pass->name), pass->until};
        }
        extra_->setLabelInput(input);
        panel->setSession(monitor.state().activeSession);
        if (const auto& session = monitor.state().activeSession) {
            ring->setValues(monitor.progress(), monitor.remaining(), session->endsAt - session->startedAt);
        }
        panel->setBrowsers({browsers.checked(), browsers.anyConnected(), browsers.warning()});
    };
    QObject::connect(&environment.monitor(), &SessionMonitor::refreshed, this, relabel);
    QObject::connect(environment.browsers().get(), &BrowserBlocker::changed, this, relabel);
    QObject::connect(&environment.passes(), &ObservableOpenPasses::usageChanged, this, relabel);
    // The blocker's status line is worded when it is read.
    QObject::connect(&AppLanguage::shared(), &AppLanguage::currentChanged, this, relabel);
    relabel();
    connectQuickStart(*panel, environment);
    // The blocks with timed opens and their controls.
    auto* opens = new OpensList(openControlServices(environment), storedBlocksCall(environment));
    panel->setOpensList(opens);
    QObject::connect(&environment.monitor(), &SessionMonitor::refreshed, opens, &OpensList::refresh);
    QObject::connect(&environment.passes(), &ObservableOpenPasses::usageChanged, opens, &OpensList::refresh);
    QObject::connect(&environment.blocks(), &ObservableBlocksStore::blocksChanged, opens,
                     &OpensList::refresh);
}

} // namespace halvenmoor
