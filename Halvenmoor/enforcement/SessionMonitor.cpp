#include "Halvenmoor/enforcement/SessionMonitor.h"

#include <algorithm>

#include <QTimer>

#include "Halvenmoor/enforcement/DaemonClient.h"

namespace halvenmoor {

SessionMonitor::SessionMonitor(DaemonClient& client, QObject* parent, std::shared_ptr<Clock> clock,
                               std::chrono::milliseconds pause)
    : QObject(parent), client_(client), clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      pause_(pause), now_(clock_->now()) {}

double SessionMonitor::remaining() const {
    if (!state_.activeSession) {
        return 0;
    }
    return std::max(0.0, state_.activeSession->endsAt - now_);
}

double SessionMonitor::progress() const {
    if (!state_.activeSession) {
        return 0;
    }
    const double length = state_.activeSession->endsAt - state_.activeSession->startedAt;
    if (length <= 0) {
        return 0;
    }
    return 1 - remaining() / length;
}

void SessionMonitor::start() {
    if (started_) {
        return;
    }
    started_ = true;
    if (client_.isStarted() && client_.interval() > std::chrono::milliseconds::zero() &&
        pause_ >= client_.interval()) {
        // Each tick's pause runs from the end of the tick, as this one's
        // pause would run from the end of its refresh.
        ticksPerRefresh_ = static_cast<int>((pause_ + client_.interval() / 2) / client_.interval());
        connect(&client_, &DaemonClient::tickQueued, this, [this] {
            if (++ticks_ % ticksPerRefresh_ == 0) {
                refresh(/*rearm=*/false);
            }
        });
        refresh(/*rearm=*/false);
        return;
    }
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(pause_);
    connect(timer_, &QTimer::timeout, this, [this] { refresh(/*rearm=*/true); });
    refresh(/*rearm=*/true);
}

void SessionMonitor::refreshState() {
    refresh(/*rearm=*/false);
}

void SessionMonitor::refresh(bool rearm) {
    // On the daemon's time line, which its sessions' times are on.
    setNow(anchoredTime(*clock_, state_.bootAnchor));
    client_.call([](Daemon& daemon) { return daemon.state(); }, this,
                 [this, rearm](const DaemonReply<DaemonState>& reply) {
                     setState(reply.value()); // reading a copy of the state doesn't fail
                     if (!reachable_) {
                         reachable_ = true;
                         emit reachableChanged();
                     }
                     if (onStateUpdated) {
                         onStateUpdated(state_);
                     }
                     emit refreshed();
                     if (rearm) {
                         timer_->start(); // the pause runs from the end of this refresh
                     }
                 });
}

void SessionMonitor::setState(DaemonState state) {
    if (state == state_) {
        return;
    }
    state_ = std::move(state);
    emit stateChanged();
}

void SessionMonitor::setNow(Date now) {
    if (now == now_) {
        return;
    }
    now_ = now;
    emit nowChanged();
}

} // namespace halvenmoor
