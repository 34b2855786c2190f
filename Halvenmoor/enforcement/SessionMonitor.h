#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QObject>

#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/support/Date.h"

class QTimer;

namespace halvenmoor {

class DaemonClient;

// The app's observed copy of the daemon's state: read once a second, and
// right after every change a screen makes. Views use this, never the daemon.
//
// Each change signal fires only when the value really changed. Reads are
// daemon operations like any other, so they run in the order they were asked
// for, after every operation asked for before them, and their replies arrive
// in that order too: a refresh always shows a state at least as new as the
// one shown before it.
class SessionMonitor : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds interval{1000};

    // `clock` gives the wall-clock time of each refresh (the system clock
    // when null).
    explicit SessionMonitor(DaemonClient& client, QObject* parent = nullptr,
                            std::shared_ptr<Clock> clock = nullptr,
                            std::chrono::milliseconds pause = interval);

    // The daemon's state as last read; empty before the first read.
    const DaemonState& state() const { return state_; }
    // True once a state has been read.
    bool reachable() const { return reachable_; }
    // The time of the last refresh on the daemon's time line: the clock as
    // the boot's anchor reads it (the wall clock, unless it was changed
    // within the boot), so that sessions count down as the daemon counts
    // them.
    Date now() const { return now_; }

    // Seconds left of the running session at `now`, never below 0; 0 without
    // a session.
    double remaining() const;
    // The share of the session gone at `now` (not clamped); 0 without a
    // session or when the session has no length.
    double progress() const;

    // Called with the state after every refresh, whether or not it changed.
    std::function<void(const DaemonState&)> onStateUpdated;

    // Starts polling: a refresh at once, then one a second after each refresh
    // ends. With a client that already ticks, a refresh instead follows
    // every tick that comes once a second (every second tick), queued right
    // behind it, so that both threads wake once for the two. A second call
    // does nothing.
    void start();
    bool isStarted() const { return started_; }

    // Reads the state now, without waiting; `refreshed` follows.
    void refreshState();

  signals:
    void stateChanged();
    void reachableChanged();
    void nowChanged();
    // A refresh has ended and told onStateUpdated.
    void refreshed();

  private:
    void refresh(bool rearm);
    void setState(DaemonState state);
    void setNow(Date now);

    DaemonClient& client_;
    std::shared_ptr<Clock> clock_;
    std::chrono::milliseconds pause_;
    DaemonState state_ = DaemonState::empty();
    bool reachable_ = false;
    Date now_;
    bool started_ = false;
    QTimer* timer_ = nullptr; // without a ticking client
    int ticksPerRefresh_ = 0; // with one
    int ticks_ = 0;
};

} // namespace halvenmoor
