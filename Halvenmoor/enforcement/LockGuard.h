#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <QObject>

#include "HalvenmoorCore/support/Clock.h"
#include "daemon/SerialQueue.h"
#include "platform/ProcessSignaller.h"
#include "platform/ProcessTable.h"
#include "platform/SettingsPaneScanner.h"
#include "platform/Workspace.h"

class QSettings;
class QTimer;

namespace halvenmoor {

// While something is locked, closes the tools that could undo the lock as
// soon as they open: the system monitor ("com.apple.ActivityMonitor" among
// the installed apps) and the desktop's settings apps, whatever they show
// (their panels all live in one window, so Date & Time, Users and the startup
// applications are a click away from any of them). Each target has its own
// switch in the user defaults, off by default.
//
// Lives on the main thread. Each pass lists the running apps and settings
// processes on the guard's own thread and decides on the main thread; while
// locked, the next pass follows 0.7 s after the previous one ended.
class LockGuard : public QObject {
    Q_OBJECT
  public:
    enum class Closed { settingsPage, activityMonitor };

    static constexpr std::chrono::milliseconds interval{700};
    static constexpr std::chrono::milliseconds forceTerminateAfter{2000}; // since the first request
    static constexpr std::string_view activityMonitorBundleID = "com.apple.ActivityMonitor";
    static constexpr const char* activityMonitorKey = "guardActivityMonitor";
    static constexpr const char* systemSettingsKey = "guardSystemSettings";

    struct Platform {
        std::shared_ptr<Workspace> workspace;
        std::shared_ptr<PaneScanner> panes;
        std::shared_ptr<ProcessSignaller> signaller; // ends pane processes
        std::shared_ptr<const ProcessTable> processes;
        // The user defaults that hold the two switches; none: QSettings() of
        // the application. Read on the main thread only.
        QSettings* defaults = nullptr;
        // Its monotonic reading measures the wait before forcing an app to
        // quit, never its wall clock (the system clock when null).
        std::shared_ptr<Clock> clock = nullptr;
    };

    // The current user's apps and settings apps, and the system's process
    // table and signals.
    static Platform systemPlatform();

    explicit LockGuard(QObject* parent = nullptr);
    explicit LockGuard(Platform platform, QObject* parent = nullptr,
                       std::chrono::milliseconds pause = interval);
    // Waits for a listing under way; its pass is dropped.
    ~LockGuard() override;

    // Called with the reason each time the guard first asks a process to quit.
    std::function<void(Closed)> onClosed;
    // True while a browser is being connected: settings apps are left alone
    // then.
    std::function<bool()> isConnecting = [] { return false; };
    // True while the login agent waits for the user's approval: a settings
    // app opened on the startup applications is left alone then.
    std::function<bool()> awaitsApproval = [] { return false; };

    // True starts polling (the settings apps open now are ended quietly,
    // without telling anyone); false stops it. True while polling changes
    // nothing.
    void setLocked(bool locked);
    bool locked() const { return locked_; }
    bool isPolling() const { return job_ != 0; }

    // One pass; passFinished follows. The polling job runs these.
    void tick();

    // The identities of the settings processes that are ended without a
    // report.
    const std::set<std::pair<std::int32_t, std::uint64_t>>& quiet() const { return quiet_; }

  signals:
    void passFinished();

  private:
    using ProcessKey = std::pair<std::int32_t, std::uint64_t>;

    struct Snapshot {
        std::vector<WorkspaceApp> apps;
        std::optional<std::vector<PaneProcess>> panes; // listed only when guarded
    };

    struct Asked {
        Clock::Monotonic at;
        ProcessIdentity process;
    };

    bool readSwitch(const char* key) const;
    void pass(std::uint64_t job);
    void decide(const Snapshot& snapshot, bool guardActivityMonitor, bool guardSettings);
    void closePanes(const std::vector<PaneProcess>& panes);
    void close(const WorkspaceApp& app, Closed reason);
    // Asks the process to quit the first time, and forces it at every pass
    // once that request is older than forceTerminateAfter; true for a first
    // request.
    bool ask(const ProcessIdentity& process, const std::function<void()>& terminate,
             const std::function<void()>& forceTerminate);
    // ask() for each settings process; true when one was asked for the first
    // time.
    bool end(const std::map<ProcessKey, ProcessIdentity>& panes);

    Platform platform_;
    std::chrono::milliseconds pause_;
    bool locked_ = false;
    std::uint64_t job_ = 0; // the polling job's number; 0 while idle
    std::uint64_t lastJob_ = 0;
    std::map<std::int32_t, Asked> asked_;
    std::set<ProcessKey> quiet_;
    QTimer* timer_ = nullptr;
    std::unique_ptr<SerialQueue> listings_; // last, so it stops first
};

} // namespace halvenmoor
