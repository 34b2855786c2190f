#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QDBusConnection>
#include <QObject>
#include <QSettings>

#include "Halvenmoor/blocks/ObservableBlocksStore.h"
#include "Halvenmoor/browser/BlockPageService.h"
#include "Halvenmoor/browser/BrowserBlocker.h"
#include "Halvenmoor/control/ControlServer.h"
#include "Halvenmoor/enforcement/DaemonClient.h"
#include "Halvenmoor/enforcement/EnforcementPass.h"
#include "Halvenmoor/enforcement/LockGuard.h"
#include "Halvenmoor/enforcement/SessionMonitor.h"
#include "Halvenmoor/locks/LockSheets.h"
#include "Halvenmoor/locks/ObservableSettingsLockStore.h"
#include "Halvenmoor/locks/PasswordBackOff.h"
#include "Halvenmoor/notch/NotchController.h"
#include "Halvenmoor/notch/NotchModel.h"
#include "Halvenmoor/notch/NotchSettings.h"
#include "Halvenmoor/opens/ObservableOpenPasses.h"
#include "Halvenmoor/opens/TimedOpens.h"
#include "Halvenmoor/places/PlaceForgetter.h"
#include "Halvenmoor/places/PlacesStore.h"
#include "Halvenmoor/schedules/ObservableSchedulesStore.h"
#include "Halvenmoor/sessions/ObservableHistoryStore.h"
#include "Halvenmoor/settings/BackgroundKeeper.h"
#include "Halvenmoor/settings/Uninstaller.h"
#include "Halvenmoor/settings/Updater.h"
#include "Halvenmoor/shell/Notifier.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/model/LockQuestions.h"
#include "HalvenmoorCore/model/PlacePresence.h"
#include "HalvenmoorCore/model/Schedule.h"
#include "HalvenmoorCore/model/Session.h"
#include "HalvenmoorCore/model/SettingsLock.h"
#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/support/Date.h"
#include "daemon/StartSessionRequest.h"
#include "platform/desktop/XdgLoginAgent.h"

namespace halvenmoor {

class NotificationCenter;
class ShowWindowSignal;

// The spine of the app: one object, made once when the app's windows first
// need it, that builds every service in a fixed order, connects their
// callbacks and starts the timed loops. What the app decides lives in the
// objects it builds (the lock questions, the timed opens, the enforcement
// pass, forgetting a place); the wiring files beside it (BlocksWiring,
// LocksWiring, ...) hand them out through narrow services. It lives until
// the process ends. Main thread only.
//
// Lifetimes, and so what a callback captures: the environment outlives
// everything made from it. The app closes its windows, and with them every
// view holding a service bundle, before it (HalvenmoorApp's destructor); its
// own members go in the reverse of their order below, the lock questions
// last, and no event is handled meanwhile. So a callback made here or in a
// wiring file captures `this` or the environment's parts by reference,
// unguarded. A guarded pointer (QPointer) is for a receiver that can go
// before the callback: a window or context passed in from outside (`over`),
// or a part called from an object the environment shares beyond itself
// (the browser blocker, which the daemon holds too).
class AppEnvironment : public QObject {
    Q_OBJECT

  public:
    // What the container is built from; system() gives the real ones, tests
    // give their own.
    struct Dependencies {
        std::optional<DaemonClient::Collaborators> daemon; // none: the system's
        // The browsers, running apps and hooks of the browser blocker; none:
        // no browser is found. Its user defaults are always the container's.
        std::optional<BrowserBlocker::Services> browsers;
        std::chrono::milliseconds daemonTick = DaemonClient::tickInterval;
        std::chrono::milliseconds monitorPause = SessionMonitor::interval;
        std::optional<LockGuard::Platform> guard;          // none: the system's
        std::shared_ptr<NotificationCenter> notifications; // none: the desktop's
        XdgLoginAgent::Paths agentPaths;
        QSettings* defaults = nullptr; // none: the app's user defaults
        std::filesystem::path installPrefix;
        std::filesystem::path dataFolder; // empty: the user's data folder
        BlocksStore::Services blocks;     // how the blocks store names blocks and reads categories
        std::shared_ptr<Clock> clock;     // none: the system's
        bool listenForShowWindow = true;
        std::optional<QDBusConnection> showWindowBus; // none: the session bus
        BlockPageServer::Options blockPage;           // the block page's ports and limits
        SecretStore* secrets = nullptr;               // none: the desktop's Secret Service
        // The places store's location source; none: the desktop's positioning.
        std::function<std::unique_ptr<LocationSource>()> location;
        // What uninstalling does to the computer; none: the system's.
        std::shared_ptr<UninstallPlatform> uninstall;
        bool background = false; // started with --background

        static Dependencies system();
    };

    explicit AppEnvironment(Dependencies dependencies = Dependencies::system(), QObject* parent = nullptr);
    ~AppEnvironment() override;

    // ---- Services, in the order they are built ---------------------------
    DaemonClient& client() { return *client_; }
    SessionMonitor& monitor() { return *monitor_; }
    const std::shared_ptr<BrowserBlocker>& browsers() const { return browsers_; }
    ObservableBlocksStore& blocks() { return *blocks_; }
    ObservableHistoryStore& history() { return *history_; }
    ObservableSettingsLockStore& settingsLock() { return *settingsLock_; }
    BlockPageService& blockPage() { return *blockPage_; }
    BackgroundKeeper& background() { return *background_; }
    Uninstaller& uninstaller() { return *uninstaller_; }
    Updater& updater() { return *updater_; }
    Notifier& notifier() { return *notifier_; }
    LockGuard& lockGuard() { return *lockGuard_; }
    // The AI connector's server; none until the container has started.
    ControlServer* control() const { return control_.get(); }
    PlacesStore& places() { return *places_; }
    ObservableSchedulesStore& schedules() { return *schedules_; }
    ObservableOpenPasses& passes() { return *passes_; }
    TimedOpens& opens() { return *opens_; }
    const PlaceForgetter& placeForgetter() const { return *placeForgetter_; }
    // The unlock sheets' password back-off.
    PasswordBackOff& backOff() { return *backOff_; }
    NotchSettings& notchSettings() { return *notchSettings_; }
    NotchModel& notch() { return *notch_; }
    // The island's controller; none until the container has started.
    NotchController* notchController() const { return notchController_.get(); }
    EnforcementPass& enforcement() { return *enforcement_; }
    // Opens a new main window; set by whoever can make one (the menu-bar item).
    std::function<void()> openWindowAction;

    // ---- Windows ------------------------------------------------------------
    // Brings a main window to the front (each show-window notification).
    void showMainWindow();

    // ---- Daemon state -------------------------------------------------------
    // Every poll of the session monitor, changed or not.
    void handleDaemonState(const DaemonState& state);
    // The one way the app starts a session, owned by this process's real
    // user. `done` gets the session or the daemon's refusal unchanged, on the
    // main thread, unless `context` is gone by then.
    void startSession(const StartSessionRequest& request, QObject* context,
                      std::function<void(const DaemonReply<Session>&)> done);

    // The wall clock every part of the app reads.
    const Clock& clock() const { return *dependencies_.clock; }
    const std::shared_ptr<Clock>& sharedClock() const { return dependencies_.clock; }
    // Started with --background.
    bool startedInBackground() const { return dependencies_.background; }
    // The user defaults every part of the app reads.
    QSettings& defaults() const { return defaults_; }
    // The category lists blocks are made from (empty: the built-in ones).
    const PresetDomains& presetDomains() const { return dependencies_.blocks.domains; }

    // ---- Lock questions -------------------------------------------------------
    // Where every lock question of the app is answered.
    const LockQuestions& locks() const { return *locks_; }
    // The lock and unlock sheets.
    const LockSheets& sheets() const { return *sheets_; }

    // The guard closed something: a notice (wired to the lock guard).
    void guardNotice(LockGuard::Closed what);
    // The daemon's saves began to fail: a notice saying why.
    void saveFailureNotice();

  private:
    // The blocks changed (every save of the blocks store).
    void blocksChanged();
    // The services, built in this order.
    void makeBrowserBlocker();
    void makeStores();
    void makeSystemParts();
    void makeUninstaller();
    void makeNotch();
    void makeDecisions();
    void makeEnforcement();
    // The callbacks between the services, by what they serve.
    void wire();
    void wireEnforcement();
    void wireTimedOpens();
    void wireStoreLocks();
    void wireGuard();
    void wireNotices();
    void start();
    LockQuestions::Sources lockSources();

    // What the stores hold.
    const std::vector<Block>& storedBlocks() const;
    const std::vector<Schedule>& storedSchedules() const;
    const SettingsLock& settingsLockValue() const;
    const PlacePresence& presence() const;
    std::filesystem::path dataFolder() const;

    Dependencies dependencies_;
    QSettings& defaults_;
    // First, so last to go: every part below asks it, and every window
    // asking it goes before the environment, so nothing asks it once gone.
    std::unique_ptr<LockQuestions> locks_;
    std::unique_ptr<DaemonClient> client_;
    std::unique_ptr<SessionMonitor> monitor_;
    std::shared_ptr<BrowserBlocker> browsers_;
    std::unique_ptr<ObservableBlocksStore> blocks_;
    std::unique_ptr<ObservableHistoryStore> history_;
    std::unique_ptr<PlacesStore> places_;
    std::unique_ptr<ObservableSchedulesStore> schedules_;
    std::unique_ptr<NotchSettings> notchSettings_;
    std::unique_ptr<NotchModel> notch_;
    std::unique_ptr<ObservableOpenPasses> passes_;
    std::unique_ptr<TimedOpens> opens_;
    std::unique_ptr<PlaceForgetter> placeForgetter_;
    std::unique_ptr<LockSheets> sheets_;
    std::unique_ptr<BlockPageService> blockPage_;
    std::unique_ptr<BackgroundKeeper> background_;
    std::unique_ptr<Uninstaller> uninstaller_;
    std::unique_ptr<Updater> updater_;
    std::shared_ptr<NotificationCenter> notifications_;
    std::unique_ptr<Notifier> notifier_;
    std::unique_ptr<ObservableSettingsLockStore> settingsLock_;
    std::unique_ptr<PasswordBackOff> backOff_;
    std::unique_ptr<LockGuard> lockGuard_;
    std::unique_ptr<EnforcementPass> enforcement_;
    std::unique_ptr<ShowWindowSignal> showWindow_;
    std::unique_ptr<ControlServer> control_;
    std::unique_ptr<NotchController> notchController_;
};

} // namespace halvenmoor
