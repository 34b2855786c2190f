#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

class Daemon;
class LockQuestions;

class SerialQueue;

// What removing the app gave.
enum class UninstallOutcome {
    removed,
    cancelled,     // the administrator's password prompt was dismissed
    failed,        // nothing was removed
    partlyRemoved, // something was removed, but files of the copy are left
};

struct UninstallRemoval {
    UninstallRemoval(UninstallOutcome outcome, std::string left = {})
        : outcome(outcome), left(std::move(left)) {}

    UninstallOutcome outcome;
    std::string left; // partly removed: the folder that still holds files
};

// What the uninstaller does to the computer. Main thread unless said
// otherwise; the system's is SystemUninstallPlatform.
class UninstallPlatform {
  public:
    virtual ~UninstallPlatform() = default;
    // The administrator's keep agent is installed.
    virtual bool keepAgentPresent() const = 0;
    // The running copy is an install tree with its manifest.
    virtual bool installed() const = 0;
    // Removes the app: with the administrator's password where the keep
    // agent or a machine-wide copy is there, then the running copy when it
    // is still there and the user's own. Blocks for as long as the password
    // prompt is open; called on a thread of the uninstaller's own, never the
    // GUI thread or the daemon's.
    virtual UninstallRemoval removeApp(bool keepPresent) = 0;
    // The keep agent is stopped (keep-present, not in the background).
    virtual void stopKeepAgent() = 0;
    // The keychain item of the places key, the data folder, the settings
    // file and the browsers' host manifests; `done` follows, on the main thread.
    virtual void removeUserData(std::function<void()> done) = 0;
    // Unregisters the login agent and stops the keep agent.
    virtual void bootOutAgents() = 0;
    virtual void quit() = 0;
};

// What the uninstaller asks of the rest of the app.
struct UninstallServices {
    // Whether a block or the settings lock holds; none: nothing is locked.
    const LockQuestions* locks = nullptr;
    // Runs `operation` with the session daemon on its queue, after
    // everything queued before it; `done` gets its answer on the main
    // thread while `context` lives.
    std::function<void(std::function<int(Daemon&)> operation, QObject* context,
                       std::function<void(int)> done)>
        onDaemon{};
    // The login agent: whether it is on, and switching it (false: refused).
    std::function<bool()> keeperOn{};
    std::function<bool(bool)> setKeeper{};
    bool background = false; // started with --background
};

// Removes the app, its agents, its keychain item, its data and its settings,
// then quits; refuses while a block or the settings lock holds, or a session
// runs whose tier doesn't allow it. `progress` is the line the uninstall
// section shows. Main thread only.
//
// The removal waits on the administrator's password for as long as the
// prompt is open, so it runs on a thread of its own: the daemon's queue
// goes on ticking and enforcing meanwhile. The daemon looks at the session
// again right before it purges, in the same operation, so a session a
// schedule started in the meantime keeps its data.
class Uninstaller : public QObject {
    Q_OBJECT

  public:
    // What the daemon's half answers through `onDaemon`; a daemon that
    // couldn't be asked answers `failed`.
    enum Step { refused = 0, removed = 1, cancelled = 2, failed = 3, purgeRefused = 4 };

    Uninstaller(UninstallServices services, std::shared_ptr<UninstallPlatform> platform,
                QObject* parent = nullptr);
    // Waits for a removal under way to end.
    ~Uninstaller() override;

    // In the language of the moment.
    std::optional<QString> progress() const;
    bool installed() const { return platform_->installed(); }
    bool running() const { return running_; }

    // Starts the flow; `done` gets true only when the app was removed, its
    // data deleted and quitting asked for.
    void uninstall(std::function<void(bool)> done = {});

  signals:
    void progressChanged();

  private:
    void setProgress(std::optional<LocalizedText> progress);
    // A block or the settings lock holds.
    bool lockedNow() const;
    // Says the removal is unavailable while something is locked, and ends it.
    void refuseWhileLocked();
    void removeApp();
    void removalEnded(const UninstallRemoval& removal);
    void purged(int step);
    void restoreKeeper();
    void finish(bool removedAll);

    UninstallServices services_;
    std::shared_ptr<UninstallPlatform> platform_;
    std::optional<LocalizedText> progress_;
    bool running_ = false;
    bool keepPresent_ = false;
    bool keeperSwitchedOff_ = false;
    std::function<void(bool)> done_;
    std::unique_ptr<SerialQueue> removal_; // last: its job ends before the rest goes
};

} // namespace halvenmoor
