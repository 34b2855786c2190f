#include "Halvenmoor/shell/AppEnvironment.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "Halvenmoor/browser/BrowserBlocker.h"
#include "Halvenmoor/settings/SystemUninstallPlatform.h"
#include "Halvenmoor/shell/ActivationPolicy.h"
#include "Halvenmoor/shell/ControlWiring.h"
#include "Halvenmoor/shell/LockSheetPlaces.h"
#include "Halvenmoor/shell/LocksWiring.h"
#include "Halvenmoor/shell/MainWindows.h"
#include "Halvenmoor/shell/NotchWiring.h"
#include "Halvenmoor/shell/PlacesWiring.h"
#include "Halvenmoor/shell/SettingsWiring.h"
#include "Halvenmoor/shell/SystemServices.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/support/DataDirectory.h"
#include "HalvenmoorCore/support/Resources.h"
#include "daemon/Daemon.h"
#include "platform/BootSessionID.h"
#include "platform/CommandRunner.h"
#include "platform/CurrentUser.h"
#include "platform/LaunchMode.h"
#include "platform/TerminationSignal.h"
#include "platform/desktop/DesktopNotifications.h"
#include "platform/desktop/LocationSettings.h"
#include "platform/desktop/ShowWindowSignal.h"
#include "platform/desktop/UserDefaults.h"
#include "platform/install/InstallTree.h"
#include "platform/update/UpdateFeed.h"

namespace halvenmoor {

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
    locks_ = std::make_unique<LockQuestions>(lockSources());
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
    // Guarded: the daemon holds the blocker too, so it can outlive the page.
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
        places.defaults = &defaults_;
        // Asked once every store is built.
        places.namedPlaces = [this] { return locks_->namedPlaces(); };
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
    background_ =
        std::make_unique<BackgroundKeeper>(std::make_unique<XdgLoginAgent>(dependencies_.agentPaths),
                                           defaults_, dependencies_.installPrefix, locks_.get());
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
    notch_ = std::make_unique<NotchModel>(notchModelServices(*this));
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
        .lockSheet = lockSheetServices(*this),
        .unlockSheet = unlockSheetServices(*this),
        .locationForm = [this] { return lockSheetPlaces(*places_, placeLockServices(*this)); },
        .settingsLock = settingsLock_.get(),
        .locks = locks_.get(),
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
            [this](const BlockRefs& kept) {
                browsers_->setBlocks(kept);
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
    uninstaller_ = std::make_unique<Uninstaller>(uninstallServices(*this), std::move(platform));
}

void AppEnvironment::wire() {
    wireEnforcement();
    wireTimedOpens();
    wireStoreLocks();
    wireGuard();
    wireNotices();
}

void AppEnvironment::wireEnforcement() {
    // Every poll of the daemon state.
    monitor_->onStateUpdated = [this](const DaemonState& state) { handleDaemonState(state); };
    // The schedules and blocks go to the daemon when they change; what is
    // enforced follows the blocks, the timed opens (a pass starts or ends),
    // the settings lock and the places (or where the machine is).
    schedules_->store().onChange = [this](const std::vector<Schedule>&) { enforcement_->pushSchedules(); };
    blocks_->store().onChange = [this](const std::vector<Block>&) { blocksChanged(); };
    const auto apply = [this] { enforcement_->apply(); };
    passes_->store().onChange = apply;
    settingsLock_->store().onChange = apply;
    places_->onChange = apply;
}

void AppEnvironment::wireTimedOpens() {
    // A pass with a minute left is announced.
    passes_->store().onEnding = [this](const Uuid& block) { opens_->passEnding(block); };
    // Guarded, as every call from the browser blocker: the daemon holds it
    // too, and queues calls on it that can run after the environment went.
    // A page blocked by a named block: the notch offers to open it.
    browsers_->onBlockedBy = [self = QPointer<AppEnvironment>(this)](const std::string& blockName) {
        if (self) {
            self->opens_->pageBlocked(blockName);
        }
    };
    // The block page's count of opens left: none during a session.
    browsers_->opensLeft =
        [self = QPointer<AppEnvironment>(this)](const std::string& blockName) -> std::optional<int> {
        return self ? self->opens_->opensLeft(blockName) : std::nullopt;
    };
}

void AppEnvironment::wireStoreLocks() {
    // A locked block is neither changed nor deleted, and no save locks
    // websites in without a browser to enforce them. Each store asks at the
    // moment of the change, whatever screen sent it.
    const LockQuestions& locks = *locks_;
    blocks_->store().isLocked = [&locks](const Block& block) { return locks.isBlockLocked(block); };
    blocks_->store().refusesSiteLock = [&locks](const std::optional<Block>& from, const Block& to) {
        return locks.refusesSiteLock(from, to);
    };
    // The settings lock covering blocks protects the enabled schedules.
    schedules_->store().isLocked = [&locks] { return locks.isSettingsCoverEngaged(); };
    // An engaged settings lock is neither replaced nor loosened.
    settingsLock_->store().isEngaged = [&locks] { return locks.isSettingsLockEngaged(); };
}

void AppEnvironment::wireGuard() {
    // Panels are left alone while a browser is being connected.
    lockGuard_->isConnecting = [this] { return browsers_->connecting().has_value(); };
    // The Login Items panel is left alone while the login agent waits for
    // the user's approval.
    lockGuard_->awaitsApproval = [this] {
        background_->refreshStatus();
        return background_->status() == BackgroundKeeper::Status::requiresApproval;
    };
    lockGuard_->onClosed = [this](LockGuard::Closed what) { guardNotice(what); };
}

void AppEnvironment::wireNotices() {
    // The daemon's saves failing: the session goes on in memory, but the user
    // must know it won't survive a restart until a save succeeds again.
    connect(client_.get(), &DaemonClient::saveFailureChanged, this, &AppEnvironment::saveFailureNotice);
    // Each browser newly counted down for closing (guarded: a call from the
    // browser blocker).
    browsers_->onClosing = [self = QPointer<AppEnvironment>(this)](const BrowserBlocker::Closing& closing) {
        if (self) {
            self->notifier_->closingWarning(closing);
        }
    };
    // A notice whose browser's account changed is replaced, and one whose
    // browser is no longer counted down taken away.
    connect(browsers_.get(), &BrowserBlocker::changed, this,
            [this] { notifier_->closingChanged(browsers_->closing()); });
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
        // An agent ended while the window runs comes back: otherwise ending
        // it and then the window would end blocking. Not once the app is
        // ending: a session's end sends SIGTERM to both.
        background_->watchAgent(std::chrono::seconds(2), [] { return !TerminationSignal::requested(); });
    }
    // 6. The notch's island.
    notchController_ = std::make_unique<NotchController>(notchControllerServices(*this));
    notchController_->start();
    // 7. The AI connector's server, on control.sock in the data folder.
    control_ =
        std::make_unique<ControlServer>(controlServices(*this), (dataFolder() / "control.sock").string());
    // 8. A second launch hands over to this instance.
    if (dependencies_.listenForShowWindow) {
        showWindow_ = std::make_unique<ShowWindowSignal>(
            [this] { showMainWindow(); },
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
