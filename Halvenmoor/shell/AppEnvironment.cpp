#include "Halvenmoor/shell/AppEnvironment.h"

#include <algorithm>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "Halvenmoor/browser/BrowserBlocker.h"
#include "Halvenmoor/browser/ConnectStepsSheet.h"
#include "Halvenmoor/shell/ActivationPolicy.h"
#include "Halvenmoor/shell/MainWindows.h"
#include "Halvenmoor/shell/SystemServices.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/model/EnforcementPlan.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "platform/BootSessionID.h"
#include "platform/CurrentUser.h"
#include "platform/desktop/DesktopNotifications.h"
#include "platform/desktop/ShowWindowSignal.h"
#include "platform/desktop/UserDefaults.h"

namespace halvenmoor {

AppEnvironment::Dependencies AppEnvironment::Dependencies::system() {
    Dependencies dependencies;
    dependencies.agentPaths = XdgLoginAgent::Paths::forThisUser();
    dependencies.installPrefix = XdgLoginAgent::installPrefixOf(dependencies.agentPaths.executable);
    dependencies.browsers = BrowserBlocker::Services::system();
    // Connecting a browser sets up its bridge and shows what the user adds once.
    dependencies.browsers->connectAction =
        ConnectStepsSheet::connectAction(NativeHostInstaller(NativeHostInstaller::installed()));
    return dependencies;
}

AppEnvironment::AppEnvironment(Dependencies dependencies, QObject* parent)
    : QObject(parent), dependencies_(std::move(dependencies)),
      defaults_(dependencies_.defaults != nullptr ? *dependencies_.defaults : userDefaults()) {
    // 1. The host of the session daemon.
    client_ = std::make_unique<DaemonClient>(dependencies_.daemon ? *dependencies_.daemon
                                                                  : SystemServices::daemonCollaborators(),
                                             nullptr, dependencies_.daemonTick);
    // 2. The browser blocker, with its block page (not listening yet) and
    // its video-channel look-up.
    blockPage_ = std::make_unique<BlockPageService>(defaults_, dependencies_.blockPage);
    BrowserBlocker::Services browserServices = dependencies_.browsers.value_or(BrowserBlocker::Services{});
    browserServices.defaults = &defaults_;
    if (!browserServices.channels) {
        browserServices.channels = SystemServices::channelLookup();
    }
    browserServices.blockPagePort = [page = QPointer<BlockPageService>(blockPage_.get())] {
        return page ? page->port() : std::nullopt;
    };
    browsers_ = std::make_shared<BrowserBlocker>(std::move(browserServices));
    // 3-5. The blocks store, the history store and the places store join here.
    // 6. The login agent.
    background_ = std::make_unique<BackgroundKeeper>(
        std::make_unique<XdgLoginAgent>(dependencies_.agentPaths), defaults_, dependencies_.installPrefix);
    // 7. Notifications.
    notifications_ =
        dependencies_.notifications ? dependencies_.notifications : std::make_shared<DesktopNotifications>();
    notifier_ = std::make_unique<Notifier>(*notifications_);
    // 8-13. The schedules store (loading schedules.json), the settings lock
    // store, the updater, the uninstaller, the notch model and the timed
    // opens join here.
    // 14. App events up to now are never offered an open.
    offeredUpTo_ = dependencies_.clock();
    // 15. The lock guard, with no callbacks yet.
    lockGuard_ = dependencies_.guard ? std::make_unique<LockGuard>(*dependencies_.guard)
                                     : std::make_unique<LockGuard>();
    // 16. No schedules pushed yet; no control server; no open-window action.
    pushedSchedules_ = false;
    feed_ = std::make_unique<DaemonFeed>(*client_);
    // 17. The session monitor.
    monitor_ =
        std::make_unique<SessionMonitor>(*client_, nullptr, dependencies_.clock, dependencies_.monitorPause);

    // Asking for notification permission once onboarding is complete has no
    // counterpart on the desktop: notifications need no permission there.
    wire();
    start();
}

AppEnvironment::~AppEnvironment() = default;

void AppEnvironment::wire() {
    const QPointer<AppEnvironment> self(this);
    // 1. Every poll of the daemon state.
    monitor_->onStateUpdated = [self](const DaemonState& state) {
        if (self) {
            self->handleDaemonState(state);
        }
    };
    // 2-5. The schedules, blocks and places callbacks join here with their
    // services.
    // 6-7. A blocked page's open offer (onBlockedBy) and the opens left of a
    // block (opensLeft) join here with the timed opens.
    // 8-12. The settings lock and places callbacks join here with their
    // services.
    // 13. Panels are left alone while a browser is being connected.
    lockGuard_->isConnecting = [self] { return self && self->browsers_->connecting().has_value(); };
    // 14. The Login Items panel is left alone while the login agent waits
    // for the user's approval.
    lockGuard_->awaitsApproval = [self] {
        if (!self) {
            return false;
        }
        self->background_->refreshStatus();
        return self->background_->status() == BackgroundKeeper::Status::requiresApproval;
    };
    // The daemon's saves failing: the session goes on in memory, but the user
    // must know it won't survive a restart until a save succeeds again.
    connect(client_.get(), &DaemonClient::saveFailureChanged, this, [self] {
        if (self) {
            self->saveFailureNotice();
        }
    });
    // 15. What the guard closed.
    lockGuard_->onClosed = [self](LockGuard::Closed what) {
        if (self) {
            self->guardNotice(what);
        }
    };
    // 16. Each browser newly counted down for closing.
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
    applyEnforcement();
    // 4. Polling the daemon state.
    monitor_->start();
    // 5. The login agent of an installed app, once.
    background_->registerOnceIfInstalled();
    // 6-7. The notch controller and the control server start here.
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
    // 1. The history store takes the finished sessions here.
    // 2. Notices of the session.
    notifier_->update(state, websitesExposed());
    // 3. The blocker's lock flag.
    browsers_->locked = isAnySiteBlockLocked();
    // 4. The guard runs while anything is locked.
    lockGuard_->setLocked(isAnyBlockLocked() || isSettingsLockEngaged());
    // 5-6. The notch and the timed opens take the state here.
    // 7. An open offer for a newly closed app.
    offerOpen(state);
    // 8. The schedules, once the daemon answers.
    if (!pushedSchedules_ && monitor_->reachable()) {
        pushedSchedules_ = true;
        pushSchedules();
    }
}

void AppEnvironment::offerOpen(const DaemonState& state) {
    const auto event = newestAppEvent(state, offeredUpTo_);
    if (!event) {
        return;
    }
    offeredUpTo_ = event->at;
    // The offer itself (openOffer with the app's identifier, shown by the
    // notch) joins here with the timed opens.
}

void AppEnvironment::applyEnforcement() {
    const auto plan = EnforcementPlan::make(storedBlocks(), settingsLockValue(), presence(), openUsage(),
                                            dependencies_.clock());
    // The places store's setNeeded(plan.locationNeeded) joins here with the
    // places store.
    browsers_->setBlocks(plan.kept);
    browsers_->applyPolicy();
    feed_->setStandingApps(plan.standingApps);
}

void AppEnvironment::pushSchedules() {
    feed_->setSchedules(ScheduleSet{storedSchedules(), storedBlocks()});
}

void AppEnvironment::startSession(const StartSessionRequest& request, QObject* context,
                                  std::function<void(const DaemonReply<Session>&)> done) {
    client_->call(
        [request, owner = currentUserID()](Daemon& daemon) { return daemon.startSession(request, owner); },
        context, [done = std::move(done)](const DaemonReply<Session>& reply) { done(reply); });
}

// ---- Lock questions ---------------------------------------------------------------

Date AppEnvironment::lockTime() const {
    return std::max(monitor_->now(), dependencies_.clock());
}

template <class Answer>
Answer AppEnvironment::withRules(const std::function<Answer(const LockRules&)>& ask) const {
    const Calendar calendar = Calendar::current();
    const LockRules rules({
        .blocks = storedBlocks(),
        .settingsLock = settingsLockValue(),
        .openUntil = settingsOpenUntil(),
        .presence = presence(),
        .lockTime = lockTime(),
        .calendar = calendar,
        .bootID = bootSessionID(),
        .browserConnected = browserConnected(),
    });
    return ask(rules);
}

bool AppEnvironment::isBlockLocked(const Block& block) const {
    return withRules<bool>([&](const LockRules& rules) { return rules.isBlockLocked(block); });
}

bool AppEnvironment::isAnyBlockLocked() const {
    return withRules<bool>([](const LockRules& rules) { return rules.isAnyBlockLocked(); });
}

bool AppEnvironment::isSettingsLockEngaged() const {
    return withRules<bool>([](const LockRules& rules) { return rules.isSettingsLockEngaged(); });
}

bool AppEnvironment::isAnySiteBlockLocked() const {
    return withRules<bool>([](const LockRules& rules) { return rules.isAnySiteBlockLocked(); });
}

bool AppEnvironment::settingsCoverHolds() const {
    return withRules<bool>([](const LockRules& rules) { return rules.settingsCoverHolds(); });
}

bool AppEnvironment::refusesSiteLock(const std::optional<Block>& from, const Block& to) const {
    return withRules<bool>([&](const LockRules& rules) { return rules.refusesSiteLock(from, to); });
}

bool AppEnvironment::settingsLockRefusesSites(const BlockLock& lock, bool coversBlocks) const {
    return withRules<bool>(
        [&](const LockRules& rules) { return rules.settingsLockRefusesSites(lock, coversBlocks); });
}

bool AppEnvironment::isPlaceLocked(const Uuid& place) const {
    return withRules<bool>([&](const LockRules& rules) { return rules.isPlaceLocked(place); });
}

bool AppEnvironment::isSomethingLocked() const {
    return withRules<bool>(
        [&](const LockRules& rules) { return rules.isSomethingLocked(monitor_->state().activeSession); });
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
    // The notch's pulse ("lock.fill", "Closed while locked.", the name) joins
    // here with the notch.
    notifier_->guardClosed(name);
}

// ---- What the stores hold ------------------------------------------------------------

const std::vector<Block>& AppEnvironment::storedBlocks() const {
    static const std::vector<Block> none;
    return none;
}

const std::vector<Schedule>& AppEnvironment::storedSchedules() const {
    static const std::vector<Schedule> none;
    return none;
}

const SettingsLock& AppEnvironment::settingsLockValue() const {
    static const SettingsLock unset;
    return unset;
}

std::optional<Date> AppEnvironment::settingsOpenUntil() const {
    return std::nullopt;
}

const PlacePresence& AppEnvironment::presence() const {
    static const PlacePresence unknown;
    return unknown;
}

const std::map<Uuid, OpenUsage>& AppEnvironment::openUsage() const {
    static const std::map<Uuid, OpenUsage> none;
    return none;
}

bool AppEnvironment::browserConnected() const {
    return browsers_->anyConnected();
}

bool AppEnvironment::websitesExposed() const {
    // A finding made before the first check of the browsers is never a warning.
    return browsers_->checked() && browsers_->hasSiteRules() && !browsers_->anyConnected();
}

} // namespace halvenmoor
