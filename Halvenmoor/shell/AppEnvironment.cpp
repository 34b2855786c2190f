#include "Halvenmoor/shell/AppEnvironment.h"

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "Halvenmoor/browser/BrowserBlocker.h"
#include "Halvenmoor/browser/BrowsersClosedByLock.h"
#include "Halvenmoor/enforcement/InstalledAppsProvider.h"
#include "Halvenmoor/sessions/SessionErrorMessage.h"
#include "Halvenmoor/settings/SystemUninstallPlatform.h"
#include "Halvenmoor/shell/ActivationPolicy.h"
#include "Halvenmoor/shell/LockSheetPlaces.h"
#include "Halvenmoor/shell/MainWindows.h"
#include "Halvenmoor/shell/SystemServices.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/support/DataDirectory.h"
#include "HalvenmoorCore/support/Resources.h"
#include "daemon/Daemon.h"
#include "platform/BootSessionID.h"
#include "platform/CommandRunner.h"
#include "platform/CurrentUser.h"
#include "platform/LaunchMode.h"
#include "platform/desktop/DesktopNotifications.h"
#include "platform/desktop/LocationSettings.h"
#include "platform/desktop/ShowWindowSignal.h"
#include "platform/desktop/UserDefaults.h"
#include "platform/install/InstallTree.h"
#include "platform/update/UpdateFeed.h"

namespace halvenmoor {

namespace {

// A fresh scan of the apps that can be put into a block.
std::vector<AppRule> scannedAppRules() {
    InstalledAppsProvider provider;
    provider.refresh();
    std::vector<AppRule> apps;
    apps.reserve(provider.apps().size());
    for (const auto& app : provider.apps()) {
        apps.push_back(AppRule{.bundleID = app.bundleID, .displayName = app.name, .path = app.path});
    }
    return apps;
}

// One lock question as a callback for a service; once the environment is
// gone it answers as nothing is locked, like every other call of a service.
template <class Result, class... Args>
std::function<Result(Args...)> answer(const std::shared_ptr<const LockQuestions>& locks,
                                      Result (LockQuestions::*question)(Args...) const) {
    return [weak = std::weak_ptr<const LockQuestions>(locks), question](Args... args) -> Result {
        const auto held = weak.lock();
        return held ? ((*held).*question)(args...) : Result{};
    };
}

// One of the environment's handlers as a callback: it runs while the
// environment lives and ignores what the callback is passed.
template <class... Args, class Handler>
std::function<void(Args...)> handlerCall(const QPointer<AppEnvironment>& self, Handler handler) {
    return [self, handler](Args...) {
        if (self) {
            std::invoke(handler, *self);
        }
    };
}

} // namespace

AppEnvironment::Dependencies AppEnvironment::Dependencies::system() {
    Dependencies dependencies;
    dependencies.agentPaths = XdgLoginAgent::Paths::forThisUser();
    dependencies.installPrefix = XdgLoginAgent::installPrefixOf(dependencies.agentPaths.executable);
    dependencies.browsers = BrowserBlocker::Services::system();
    dependencies.background = launchedInBackground();
    return dependencies;
}

AppEnvironment::AppEnvironment(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(std::move(dependencies)),
      defaults_(dependencies_.defaults != nullptr ? *dependencies_.defaults : userDefaults()) {
    if (!dependencies_.clock) {
        dependencies_.clock = std::make_shared<SystemClock>();
    }
    locks_ = std::make_shared<LockQuestions>(lockSources());
    // The host of the session daemon.
    client_ = std::make_unique<DaemonClient>(dependencies_.daemon ? *dependencies_.daemon
                                                                  : SystemServices::daemonCollaborators(),
                                             nullptr, dependencies_.daemonTick);
    makeBrowserBlocker();
    makeStores();
    makeSystemParts();
    makeNotch();
    makeDecisions();
    makeEnforcement();
    // Asking for notification permission once onboarding is complete has no
    // counterpart on the desktop: notifications need no permission there.
    wire();
    start();
}

void AppEnvironment::makeBrowserBlocker() {
    // The browser blocker, with its block page (not listening yet) and
    // its video-channel look-up.
    BlockPageServer::Options pageOptions = dependencies_.blockPage;
    if (pageOptions.portNote.empty()) {
        pageOptions.portNote = dataFolder() / "block-page-port";
    }
    blockPage_ = std::make_unique<BlockPageService>(defaults_, pageOptions);
    BrowserBlocker::Services browserServices = dependencies_.browsers.value_or(BrowserBlocker::Services{});
    browserServices.defaults = &defaults_;
    if (!browserServices.channels) {
        browserServices.channels = SystemServices::channelLookup();
    }
    browserServices.blockPagePort = [page = QPointer<BlockPageService>(blockPage_.get())] {
        return page ? page->port() : std::nullopt;
    };
    browsers_ = std::make_shared<BrowserBlocker>(std::move(browserServices));
}

void AppEnvironment::makeStores() {
    blocks_ = std::make_unique<ObservableBlocksStore>(dataFolder(), defaults_, dependencies_.blocks);
    history_ = std::make_unique<ObservableHistoryStore>(dataFolder(), HistoryStore::Services{});
    // The places store.
    {
        PlacesStore::Services places;
        places.secrets = dependencies_.secrets;
        places.location = dependencies_.location ? dependencies_.location() : nullptr;
        places.now = [clock = dependencies_.clock] { return clock->now(); };
        places.openPrivacySettings = locationSettingsOpener();
        // Asked once every store is built: the blocks and the settings lock.
        places.namedPlaces = [self = QPointer<AppEnvironment>(this)] {
            std::set<Uuid> named;
            const auto add = [&](const BlockLock& lock) {
                if (const auto* location = lock.get<BlockLock::Location>()) {
                    named.insert(location->places.begin(), location->places.end());
                }
            };
            if (self && self->blocks_ && self->settingsLock_) {
                for (const Block& block : self->storedBlocks()) {
                    add(block.lock);
                }
                add(self->settingsLockValue().lock);
            }
            return named;
        };
        places_ = std::make_unique<PlacesStore>(dataFolder(), std::move(places));
    }
    schedules_ = std::make_unique<ObservableSchedulesStore>(dataFolder());
    settingsLock_ = std::make_unique<ObservableSettingsLockStore>(dataFolder());
    // The password back-off of the unlock sheets, in the user defaults.
    backOff_ = std::make_unique<PasswordBackOff>(defaults_);
    passes_ = std::make_unique<ObservableOpenPasses>(
        dataFolder(), OpenPasses::Services{.now = [clock = dependencies_.clock] { return clock->now(); },
                                           .calendar = {},
                                           .pause = {}});
}

void AppEnvironment::makeSystemParts() {
    // The login agent.
    background_ = std::make_unique<BackgroundKeeper>(
        std::make_unique<XdgLoginAgent>(dependencies_.agentPaths), defaults_, dependencies_.installPrefix);
    // Notifications.
    notifications_ =
        dependencies_.notifications ? dependencies_.notifications : std::make_shared<DesktopNotifications>();
    notifier_ = std::make_unique<Notifier>(*notifications_);
    // The updater, from what the running copy says of itself.
    {
        const auto root = InstallTree::rootOf(executablePath());
        const AppInfo info = AppInfo::read(root);
        updater_ = std::make_unique<Updater>(Updater::Settings{.version = info.version,
                                                               .feed = info.updateFeed,
                                                               .publicKey = info.updatePublicKey,
                                                               .root = root,
                                                               .loopbackAllowed = loopbackSwitchOn()});
    }
    // The uninstaller.
    makeUninstaller();
}

void AppEnvironment::makeNotch() {
    // The notch model, with its switches in the user defaults.
    notchSettings_ = std::make_unique<NotchSettings>(defaults_);
    NotchModel::Services services;
    services.settings = notchSettings_.get();
    services.clock = dependencies_.clock;
    services.blocks = blocksCall();
    services.block = storedBlockCall();
    services.startSession = [this](const StartSessionRequest& request, QObject* context,
                                   std::function<void(std::optional<QString>)> done) {
        startSession(request, context, [done = std::move(done)](const DaemonReply<Session>& reply) {
            done(startSessionErrorMessage(reply.error()));
        });
    };
    services.requestEnd = [this](QObject* context, std::function<void()> done) {
        client_->call([](Daemon& daemon) { return daemon.requestEnd(); }, context,
                      [done = std::move(done)](const DaemonReply<EndChallenge>&) { done(); });
    };
    services.refresh = [this] { monitor_->refreshState(); };
    notch_ = std::make_unique<NotchModel>(std::move(services));
}

void AppEnvironment::makeDecisions() {
    // The timed opens; app events up to now are never offered an open.
    opens_ = std::make_unique<TimedOpens>(TimedOpens::Services{
        .passes = passes_.get(),
        .blocks = [this]() -> const std::vector<Block>& { return storedBlocks(); },
        .presence = [this]() -> const PlacePresence& { return presence(); },
        .sessionRuns = [this] { return monitor_->state().activeSession.has_value(); },
        .clock = dependencies_.clock,
        .offer = [this](OpenOffer offer) { notch_->show(NotchPulse{NotchPulse::Offer{std::move(offer)}}); },
        .announceEnding =
            [this](const QString& title, const QString& detail) {
                notch_->show(NotchPulse{NotchPulse::Milestone{QStringLiteral("hourglass"), title, detail}});
                notifier_->post(title, detail, QStringLiteral("open-ending"));
            },
    });
    // Forgetting a place, out of every lock first.
    placeForgetter_ = std::make_unique<PlaceForgetter>(PlaceForgetter::Services{
        .locks = locks_.get(),
        .places = places_.get(),
        .saveBlock = [this](const Block& block) { return blocks_->save(block, false, false); },
        .setSettingsLock = [this](const BlockLock& lock) { settingsLock_->setLock(lock); },
        .setSettingsOpenUntil = [this](Date until) { settingsLock_->setOpenUntil(until); },
    });
    sheets_ = std::make_unique<LockSheets>(LockSheets::Services{
        .lockSheet = lockSheetServices(),
        .unlockSheet = unlockSheetServices(),
        .locationForm = [this] { return lockSheetPlaces(*places_, placeLockServices()); },
        .settingsLock = settingsLock_.get(),
        .lockTime = answer(locks_, &LockQuestions::lockTime),
    });
}

void AppEnvironment::makeEnforcement() {
    // The lock guard; its switches are read from the app's user defaults,
    // where the settings set them.
    LockGuard::Platform guard = dependencies_.guard.value_or(LockGuard::systemPlatform());
    if (guard.defaults == nullptr) {
        guard.defaults = &defaults_;
    }
    lockGuard_ = std::make_unique<LockGuard>(std::move(guard));
    enforcement_ = std::make_unique<EnforcementPass>(EnforcementPass::Services{
        .client = client_.get(),
        .locks = locks_.get(),
        .clock = dependencies_.clock,
        .blocks = [this]() -> const std::vector<Block>& { return storedBlocks(); },
        .schedules = [this]() -> const std::vector<Schedule>& { return storedSchedules(); },
        .settingsLock = [this]() -> const SettingsLock& { return settingsLockValue(); },
        .presence = [this]() -> const PlacePresence& { return presence(); },
        .openUsage = [this]() -> const std::map<Uuid, OpenUsage>& { return passes_->store().usage(); },
        .daemonReachable = [this] { return monitor_->reachable(); },
        .setLocationNeeded = [this](bool needed) { places_->setNeeded(needed); },
        .setBrowserBlocks =
            [this](std::vector<Block> kept) {
                browsers_->setBlocks(std::move(kept));
                browsers_->applyPolicy();
            },
        .setSitesLocked = [this](bool locked) { browsers_->setLocked(locked); },
        .setGuardLocked = [this](bool locked) { lockGuard_->setLocked(locked); },
    });
    // The session monitor.
    monitor_ =
        std::make_unique<SessionMonitor>(*client_, nullptr, dependencies_.clock, dependencies_.monitorPause);
}

AppEnvironment::~AppEnvironment() = default;

void AppEnvironment::makeUninstaller() {
    const QPointer<AppEnvironment> self(this);
    UninstallServices services;
    services.anyBlockLocked = answer(locks_, &LockQuestions::isAnyBlockLocked);
    services.settingsLockEngaged = answer(locks_, &LockQuestions::isSettingsLockEngaged);
    services.onDaemon = [self](std::function<int(Daemon&)> operation, QObject* context,
                               std::function<void(int)> done) {
        if (self) {
            self->client_->call(std::move(operation), context,
                                [done = std::move(done)](const DaemonReply<int>& reply) {
                                    done(reply.ok() ? reply.value() : 3);
                                });
        }
    };
    services.keeperOn = [self] {
        return self && (self->background_->agent().keepAgentInstalled() ||
                        self->background_->status() == BackgroundKeeper::Status::enabled);
    };
    services.setKeeper = [self](bool on) {
        if (self) {
            self->background_->setEnabled(on);
        }
    };
    services.background = dependencies_.background;
    auto platform = dependencies_.uninstall;
    if (!platform) {
        platform = std::make_shared<SystemUninstallPlatform>(
            SystemUninstallPlatform::Places{
                .executable = executablePath(),
                .dataFolder = dataFolder(),
                .dataHome = dataHome(),
                .settingsFile = defaults_.fileName().toStdString(),
                .systemTree = HALVENMOOR_SYSTEM_TREE,
                .keychainAccounts = {PlacesStore::keyAccount, PlacesStore::unreadableAccount}},
            *background_,
            dependencies_.secrets != nullptr ? Keychain(*dependencies_.secrets) : Keychain::shared(),
            std::make_shared<SpawnCommandRunner>());
    }
    uninstaller_ = std::make_unique<Uninstaller>(std::move(services), std::move(platform));
}

void AppEnvironment::wire() {
    wireEnforcement();
    wireTimedOpens();
    wireStoreLocks();
    wireGuard();
    wireNotices();
}

void AppEnvironment::wireEnforcement() {
    const QPointer<AppEnvironment> self(this);
    // Every poll of the daemon state.
    monitor_->onStateUpdated = [self](const DaemonState& state) {
        if (self) {
            self->handleDaemonState(state);
        }
    };
    // The schedules and blocks go to the daemon when they change; what is
    // enforced follows the blocks, the timed opens (a pass starts or ends),
    // the settings lock and the places (or where the machine is).
    const auto apply = [](AppEnvironment& environment) { environment.enforcement_->apply(); };
    schedules_->store().onChange = handlerCall<const std::vector<Schedule>&>(
        self, [](AppEnvironment& environment) { environment.enforcement_->pushSchedules(); });
    blocks_->store().onChange = handlerCall<const std::vector<Block>&>(self, &AppEnvironment::blocksChanged);
    passes_->store().onChange = handlerCall(self, apply);
    settingsLock_->store().onChange = handlerCall(self, apply);
    places_->onChange = handlerCall(self, apply);
}

void AppEnvironment::wireTimedOpens() {
    const QPointer<AppEnvironment> self(this);
    // A pass with a minute left is announced.
    passes_->store().onEnding = [self](const Uuid& block) {
        if (self) {
            self->opens_->passEnding(block);
        }
    };
    // A page blocked by a named block: the notch offers to open it.
    browsers_->onBlockedBy = [self](const std::string& blockName) {
        if (self) {
            self->opens_->pageBlocked(blockName);
        }
    };
    // The block page's count of opens left: none during a session.
    browsers_->opensLeft = [self](const std::string& blockName) -> std::optional<int> {
        return self ? self->opens_->opensLeft(blockName) : std::nullopt;
    };
}

void AppEnvironment::wireStoreLocks() {
    // A locked block is neither changed nor deleted, and no save locks
    // websites in without a browser to enforce them.
    blocks_->store().isLocked = answer(locks_, &LockQuestions::isBlockLocked);
    blocks_->store().refusesSiteLock = answer(locks_, &LockQuestions::refusesSiteLock);
    // The settings lock covering blocks protects the enabled schedules.
    schedules_->store().isLocked = answer(locks_, &LockQuestions::isSettingsCoverEngaged);
}

void AppEnvironment::wireGuard() {
    const QPointer<AppEnvironment> self(this);
    // Panels are left alone while a browser is being connected.
    lockGuard_->isConnecting = [self] { return self && self->browsers_->connecting().has_value(); };
    // The Login Items panel is left alone while the login agent waits for
    // the user's approval.
    lockGuard_->awaitsApproval = [self] {
        if (!self) {
            return false;
        }
        self->background_->refreshStatus();
        return self->background_->status() == BackgroundKeeper::Status::requiresApproval;
    };
    lockGuard_->onClosed = [self](LockGuard::Closed what) {
        if (self) {
            self->guardNotice(what);
        }
    };
}

void AppEnvironment::wireNotices() {
    const QPointer<AppEnvironment> self(this);
    // The daemon's saves failing: the session goes on in memory, but the user
    // must know it won't survive a restart until a save succeeds again.
    connect(client_.get(), &DaemonClient::saveFailureChanged, this,
            handlerCall(self, &AppEnvironment::saveFailureNotice));
    // Each browser newly counted down for closing.
    browsers_->onClosing = [self](const BrowserBlocker::Closing& closing) {
        if (self) {
            self->notifier_->closingWarning(closing.browser.id, closing.browser.name, closing.seconds,
                                            closing.canConnect);
        }
    };
}

void AppEnvironment::start() {
    // 1. The block page starts listening, then the browser blocker's loops.
    blockPage_->start();
    browsers_->start();
    // 2. The daemon: the blocker becomes its web enforcer and it ticks.
    SystemServices::startDaemon(*client_, browsers_);
    // 3. The first enforcement pass.
    enforcement_->apply();
    // 4. Polling the daemon state.
    monitor_->start();
    // 5. The login agent of an installed app, once.
    background_->registerOnceIfInstalled();
    if (!dependencies_.background) {
        background_->keepAgentRunning();
    }
    // 6. The notch's island.
    notchController_ = std::make_unique<NotchController>(notchServices());
    notchController_->start();
    // 7. The AI connector's server, on control.sock in the data folder.
    control_ = std::make_unique<ControlServer>(
        controlServices(),
        ((dependencies_.dataFolder.empty() ? dataDirectory() : dependencies_.dataFolder) / "control.sock")
            .string());
    // 8. A second launch hands over to this instance.
    if (dependencies_.listenForShowWindow) {
        const QPointer<AppEnvironment> self(this);
        showWindow_ = std::make_unique<ShowWindowSignal>(
            [self] {
                if (self) {
                    self->showMainWindow();
                }
            },
            dependencies_.showWindowBus.value_or(QDBusConnection::sessionBus()));
    }
}

// ---- Windows ------------------------------------------------------------------

void AppEnvironment::showMainWindow() {
    ActivationPolicy::shared().set(ActivationPolicy::Value::regular);
    const QList<QWidget*> windows = mainWindows();
    const auto visible = std::find_if(windows.begin(), windows.end(),
                                      [](const QWidget* window) { return window->isVisible(); });
    QWidget* target = nullptr;
    if (visible != windows.end()) {
        target = *visible;
    } else if (openWindowAction) {
        openWindowAction();
        return;
    } else if (!windows.isEmpty()) {
        target = windows.first();
    }
    if (target != nullptr) {
        target->show();
        target->setWindowState((target->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        target->raise();
        target->activateWindow();
    }
}

// ---- Daemon state and the enforcement pass -----------------------------------------

void AppEnvironment::handleDaemonState(const DaemonState& state) {
    // 1. The history store keeps the finished sessions for good.
    history_->append(state.recentRecords);
    // 2. Notices of the session.
    notifier_->update(state, locks_->websitesExposed());
    // 3. The lock flags of the blocker and the guard, and the schedules
    // once the daemon answers.
    enforcement_->polled();
    // 4. The notch's pulses and milestones.
    notch_->ingest(state, history_->records());
    // 5. The timed opens.
    opens_->tick();
    // 6. An open offer for a newly closed app.
    opens_->offerForClosedApp(state);
}

void AppEnvironment::blocksChanged() {
    opens_->keepOnly(storedBlocks());
    enforcement_->pushSchedules();
    enforcement_->apply();
}

void AppEnvironment::startSession(const StartSessionRequest& request, QObject* context,
                                  std::function<void(const DaemonReply<Session>&)> done) {
    client_->call(
        [request, owner = currentUserID()](Daemon& daemon) { return daemon.startSession(request, owner); },
        context, [done = std::move(done)](const DaemonReply<Session>& reply) { done(reply); });
}

SessionServices AppEnvironment::sessionServices() {
    SessionServices services;
    services.block = storedBlockCall();
    services.startSession = [this](const StartSessionRequest& request, QObject* context,
                                   std::function<void(std::exception_ptr)> done) {
        startSession(request, context,
                     [done = std::move(done)](const DaemonReply<Session>& reply) { done(reply.error()); });
    };
    services.requestEnd = [this](QObject* context,
                                 std::function<void(std::optional<EndChallenge>, std::exception_ptr)> done) {
        client_->call([](Daemon& daemon) { return daemon.requestEnd(); }, context,
                      [done = std::move(done)](const DaemonReply<EndChallenge>& reply) {
                          done(reply.ok() ? std::optional(reply.value()) : std::nullopt, reply.error());
                      });
    };
    services.cancelPendingEnd = [this](QObject* context, std::function<void()> done) {
        client_->call([](Daemon& daemon) { daemon.cancelPendingEnd(); }, context,
                      [done = std::move(done)](const DaemonReply<std::monostate>&) { done(); });
    };
    services.submitEndChallenge = [this](const std::string& typed, QObject* context,
                                         std::function<void(bool)> done) {
        client_->call(
            [typed](Daemon& daemon) { return daemon.submitEndChallenge(typed); }, context,
            [done = std::move(done)](const DaemonReply<bool>& reply) { done(reply.ok() && reply.value()); });
    };
    services.refresh = refreshCall();
    return services;
}

NotchController::Services AppEnvironment::notchServices() {
    NotchController::Services services;
    NotchViewServices& view = services.view;
    view.model = notch_.get();
    view.settings = notchSettings_.get();
    view.closing = [this] { return browsers_->closing(); };
    view.connecting = [this] { return browsers_->connecting(); };
    view.pass = [this](Date now) { return opens_->firstPass(now); };
    view.session = [this] { return monitor_->state().activeSession; };
    view.progress = [this] { return monitor_->progress(); };
    view.remaining = [this] { return monitor_->remaining(); };
    view.blocked = [this] { return monitor_->state().recentBlocked; };
    view.monitorNow = [this] { return monitor_->now(); };
    // The offer's button takes the same path as the blocks screen's Open.
    view.openBlock = [this](const Uuid& block) { opens_->open(block); };
    view.closePass = [this](const Uuid& block) { passes_->close(block); };
    view.connect = [this](const Browser& browser) { browsers_->connectBrowser(browser); };
    view.showApp = [this] { showMainWindow(); };
    view.follow = [this](QObject* context, std::function<void()> changed) {
        QObject::connect(monitor_.get(), &SessionMonitor::refreshed, context, changed);
        QObject::connect(browsers_.get(), &BrowserBlocker::changed, context, changed);
        QObject::connect(passes_.get(), &ObservableOpenPasses::usageChanged, context, changed);
        QObject::connect(blocks_.get(), &ObservableBlocksStore::blocksChanged, context, changed);
    };
    services.hasSomethingToShow = [this] { return opens_->passRuns(); };
    return services;
}

// ---- Calls the service bundles share ---------------------------------------------

std::function<std::vector<Block>()> AppEnvironment::blocksCall() {
    return [self = QPointer<AppEnvironment>(this)] {
        return self ? self->storedBlocks() : std::vector<Block>{};
    };
}

std::function<std::optional<Block>(const Uuid&)> AppEnvironment::storedBlockCall() {
    return [self = QPointer<AppEnvironment>(this)](const Uuid& id) -> std::optional<Block> {
        return self ? self->blocks_->block(id) : std::nullopt;
    };
}

std::function<bool(const Block&, bool, bool)> AppEnvironment::saveBlockCall() {
    return [self = QPointer<AppEnvironment>(this)](const Block& block, bool allowLocked, bool allowSiteLock) {
        return self && self->blocks_->save(block, allowLocked, allowSiteLock);
    };
}

std::function<bool()> AppEnvironment::locationAllowedCall() {
    return [self = QPointer<AppEnvironment>(this)] {
        return self && self->places_->authorization() == LocationSource::authorized;
    };
}

std::function<void(QObject*, std::function<void()>)> AppEnvironment::refreshCall() {
    return [self = QPointer<AppEnvironment>(this)](QObject* context, std::function<void()> done) {
        if (!self) {
            return;
        }
        // Reads run in order on the daemon's queue: the next refresh to end
        // is the one asked for here or a later one.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(self->monitor_.get(), &SessionMonitor::refreshed, context,
                                       [connection, done = std::move(done)] {
                                           QObject::disconnect(*connection);
                                           done();
                                       });
        self->monitor_->refreshState();
    };
}

// ---- Lock questions ---------------------------------------------------------------

LockQuestions::Sources AppEnvironment::lockSources() {
    return {
        .blocks = [this]() -> const std::vector<Block>& { return storedBlocks(); },
        .settingsLock = [this]() -> const SettingsLock& { return settingsLockValue(); },
        .settingsOpenUntil = [this] { return settingsLock_->openUntil(); },
        .presence = [this]() -> const PlacePresence& { return presence(); },
        .state = [this]() -> const DaemonState& { return monitor_->state(); },
        .monitorNow = [this] { return monitor_->now(); },
        .bootID = [] { return bootSessionID(); },
        .browsers =
            [this] {
                return LockQuestions::Browsers{.checked = browsers_->checked(),
                                               .hasSiteRules = browsers_->hasSiteRules(),
                                               .anyConnected = browsers_->anyConnected(),
                                               .closesUnconnected = browsers_->closesUnconnected()};
            },
        .clock = dependencies_.clock,
    };
}

BlocksServices AppEnvironment::blocksServices() {
    BlocksServices services;
    services.store = blocks_.get();
    services.isBlockLocked = answer(locks_, &LockQuestions::isBlockLocked);
    services.refusesSiteLock = answer(locks_, &LockQuestions::refusesSiteLock);
    services.sessionBlock = answer(locks_, &LockQuestions::sessionBlockID);
    services.isEnforced = answer(locks_, &LockQuestions::isBlockEnforced);
    services.websitesExposed = answer(locks_, &LockQuestions::websitesExposed);
    services.settingsCoverEngaged = answer(locks_, &LockQuestions::isSettingsCoverEngaged);
    return services;
}

BlockEditorServices AppEnvironment::blockEditorServices() {
    const QPointer<AppEnvironment> self(this);
    BlockEditorServices services;
    services.storedBlock = storedBlockCall();
    services.save = saveBlockCall();
    services.remove = [self](const Uuid& id) {
        if (self) {
            self->blocks_->remove(id);
        }
    };
    services.blocks = blocksCall();
    services.isBlockLocked = answer(locks_, &LockQuestions::isBlockLocked);
    services.refusesSiteLock = answer(locks_, &LockQuestions::refusesSiteLock);
    services.settingsLock = [self]() -> std::optional<SettingsLock> {
        if (!self || self->settingsLockValue().lock.kind() == BlockLock::Kind::none) {
            return std::nullopt;
        }
        return self->settingsLockValue();
    };
    services.isSettingsLockEngaged = answer(locks_, &LockQuestions::isSettingsLockEngaged);
    services.bootSessionID = answer(locks_, &LockQuestions::bootID);
    services.now = answer(locks_, &LockQuestions::lockTime);
    services.runningBlockID = answer(locks_, &LockQuestions::sessionBlockID);
    services.canClose = [](std::string_view bundleID) { return Daemon::canClose(bundleID); };
    services.unlockSettings = [self](const QString& blockName, QWidget* over) {
        if (self) {
            self->sheets_->openSettingsUnlock(UnlockPurpose::blocks, blockName, over);
        }
    };
    services.unlockBlock = [self](const Block& stored, QWidget* over) {
        if (self) {
            self->sheets_->openUnlockSheet(stored, over);
        }
    };
    services.installedApps = scannedAppRules;
    return services;
}

ControlServices AppEnvironment::controlServices() {
    const QPointer<AppEnvironment> self(this);
    ControlServices services;
    services.blocks = blocksCall();
    services.block = storedBlockCall();
    services.save = saveBlockCall();
    services.locks = locks_.get();
    services.state = [self] { return self ? self->monitor_->state() : DaemonState::empty(); };
    services.refreshState = refreshCall();
    services.startSession = [self](const StartSessionRequest& request, QObject* context,
                                   ControlServices::SessionStarted done) {
        if (!self) {
            return;
        }
        self->startSession(request, context, [done = std::move(done)](const DaemonReply<Session>& reply) {
            if (reply.ok()) {
                done(reply.value(), nullptr);
            } else {
                done(std::nullopt, reply.error());
            }
        });
    };
    services.history = [self] { return self ? self->history_->records() : std::vector<SessionRecord>{}; };
    services.schedules = [self] { return self ? self->storedSchedules() : std::vector<Schedule>{}; };
    services.places = [self] { return self ? self->places_->places() : std::vector<Place>{}; };
    services.placesReadable = [self] { return self && !self->places_->unreadable(); };
    services.locationAllowed = locationAllowedCall();
    services.scanApps = scannedAppRules;
    services.clock = dependencies_.clock;
    return services;
}

SettingsLockServices AppEnvironment::settingsLockServices() {
    const QPointer<AppEnvironment> self(this);
    SettingsLockServices services;
    services.store = settingsLock_.get();
    services.monitorNow = [self] { return self ? self->monitor_->now() : Date::now(); };
    services.bootSessionID = answer(locks_, &LockQuestions::bootID);
    services.refusesSites = answer(locks_, &LockQuestions::settingsLockRefusesSites);
    services.engaged = answer(locks_, &LockQuestions::isSettingsLockEngaged);
    services.chooseLock = [self](QWidget* over) {
        if (self) {
            self->sheets_->openLockSheet(self->settingsLock_->asBlock(), over, [self](const BlockLock& lock) {
                if (self) {
                    self->settingsLock_->setLock(lock);
                }
            });
        }
    };
    services.unlock = [self](QWidget* over) {
        if (self) {
            self->sheets_->openSettingsUnlock(UnlockPurpose::settings, std::nullopt, over);
        }
    };
    return services;
}

LockSheetServices AppEnvironment::lockSheetServices() {
    const QPointer<AppEnvironment> self(this);
    LockSheetServices services;
    services.storedBlock = storedBlockCall();
    services.save = saveBlockCall();
    services.refusesSiteLock = answer(locks_, &LockQuestions::refusesSiteLock);
    services.settingsLockRefusesSites = answer(locks_, &LockQuestions::settingsLockRefusesSites);
    services.settingsCoversBlocks = [self] { return self && self->settingsLockValue().coversBlocks; };
    services.isBlockLocked = answer(locks_, &LockQuestions::isBlockLocked);
    services.settingsLockEngaged = answer(locks_, &LockQuestions::isSettingsLockEngaged);
    services.bootSessionID = answer(locks_, &LockQuestions::bootID);
    services.placesAuthorizedAlways = locationAllowedCall();
    services.placeNames = [self](const std::set<Uuid>& ids) {
        std::vector<std::string> names;
        if (self) {
            for (const Place& place : self->places_->places()) {
                if (ids.contains(place.id)) {
                    names.push_back(place.name);
                }
            }
        }
        return names;
    };
    services.now = answer(locks_, &LockQuestions::lockTime);
    services.browsersClosedByLock = [self] {
        return self && self->browsers_ ? browsersClosedByLock(*self->browsers_) : QStringList{};
    };
    return services;
}

OpenControlServices AppEnvironment::openControlServices() {
    const QPointer<AppEnvironment> self(this);
    OpenControlServices services;
    services.state = [self](const Block& block, Date now) -> std::optional<OpenState> {
        return self ? self->opens_->state(block, now) : std::nullopt;
    };
    services.now = answer(locks_, &LockQuestions::lockTime);
    services.open = [self](const Uuid& id) { return self && self->opens_->open(id); };
    services.close = [self](const Uuid& id) {
        if (self) {
            self->opens_->close(id);
        }
    };
    return services;
}

SchedulesServices AppEnvironment::schedulesServices(QWidget* over) {
    const QPointer<AppEnvironment> self(this);
    SchedulesServices services;
    services.store = schedules_.get();
    services.blocks = blocksCall();
    services.guardAvailable = [self] { return self && self->monitor_->state().guardAvailable; };
    services.unlockSettings = [self, over = QPointer<QWidget>(over)](const std::optional<QString>& name,
                                                                     std::function<void()> closed) {
        if (self) {
            self->sheets_->openSettingsUnlock(UnlockPurpose::blocks, name, over, std::move(closed));
        }
    };
    return services;
}

PlaceLockServices AppEnvironment::placeLockServices() {
    const QPointer<AppEnvironment> self(this);
    PlaceLockServices services;
    services.isLocked = answer(locks_, &LockQuestions::isPlaceHeld);
    services.forgetPlace = [self](const Uuid& place) {
        if (self) {
            self->placeForgetter_->forget(place);
        }
    };
    return services;
}

UnlockSheetServices AppEnvironment::unlockSheetServices() {
    const QPointer<AppEnvironment> self(this);
    UnlockSheetServices services;
    services.storedBlock = storedBlockCall();
    services.save = saveBlockCall();
    services.settingsCoverEngaged = answer(locks_, &LockQuestions::isSettingsCoverEngaged);
    services.now = answer(locks_, &LockQuestions::lockTime);
    services.backOff = backOff_.get();
    services.clock = dependencies_.clock;
    services.locationKnown = [self] { return self && self->presence().inside.has_value(); };
    return services;
}

void AppEnvironment::saveFailureNotice() {
    const auto& failure = client_->saveFailure();
    if (!failure) {
        return;
    }
    notifier_->post(
        localized(QStringLiteral("Halven Moor couldn't save your session")),
        localized(QStringLiteral("It goes on, but won't survive a restart until saving works again: %@"),
                  {*failure}),
        QStringLiteral("save-failure"));
}

void AppEnvironment::guardNotice(LockGuard::Closed what) {
    const QString name = what == LockGuard::Closed::activityMonitor
                             ? localized(QStringLiteral("Activity Monitor"))
                             : localized(QStringLiteral("Login Items, Date & Time, and Users & Groups."));
    notch_->show(NotchPulse{NotchPulse::Milestone{QStringLiteral("lock.fill"),
                                                  localized(QStringLiteral("Closed while locked.")), name}});
    notifier_->guardClosed(name);
}

// ---- What the stores hold ------------------------------------------------------------

const std::vector<Block>& AppEnvironment::storedBlocks() const {
    return blocks_->blocks();
}

const std::vector<Schedule>& AppEnvironment::storedSchedules() const {
    return schedules_->schedules();
}

const SettingsLock& AppEnvironment::settingsLockValue() const {
    return settingsLock_->value();
}

const PlacePresence& AppEnvironment::presence() const {
    return places_->presence();
}

std::filesystem::path AppEnvironment::dataFolder() const {
    return dependencies_.dataFolder.empty() ? dataDirectory() : dependencies_.dataFolder;
}

} // namespace halvenmoor
