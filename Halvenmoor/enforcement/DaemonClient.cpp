#include "Halvenmoor/enforcement/DaemonClient.h"

#include <stdexcept>

#include <QMetaObject>
#include <QTimer>
#include <QtGlobal>

namespace halvenmoor {

DaemonClient::DaemonClient(Collaborators collaborators, QObject* parent, std::chrono::milliseconds interval)
    : QObject(parent), collaborators_(std::move(collaborators)), interval_(interval),
      queue_(std::make_unique<SerialQueue>("hm-daemon")) {
    // Built by the first job, so reading the saved state happens off the main thread.
    queue_->post([this] {
        daemon_ = std::make_unique<Daemon>(collaborators_.clock, collaborators_.store, collaborators_.random,
                                           /*guardAvailable=*/false, std::vector<std::string>{},
                                           collaborators_.scanner, collaborators_.calendar);
    });
}

DaemonClient::~DaemonClient() {
    if (ticker_ != nullptr) {
        ticker_->stop();
    }
    // Runs what is queued; the replies it posts to this object are dropped
    // with it. Then nothing runs on the daemon any more.
    queue_.reset();
    daemon_.reset();
}

void DaemonClient::start(std::vector<std::shared_ptr<Enforcer>> enforcers) {
    if (ticker_ != nullptr) {
        return;
    }
    ticker_ = new QTimer(this);
    ticker_->setSingleShot(true);
    ticker_->setTimerType(Qt::PreciseTimer);
    ticker_->setInterval(interval_);
    connect(ticker_, &QTimer::timeout, this, &DaemonClient::tick);

    for (auto& enforcer : enforcers) {
        post([enforcer = std::move(enforcer)](Daemon& daemon) { daemon.registerEnforcer(enforcer); });
    }
    post([bootTime = collaborators_.bootTime](Daemon& daemon) {
        daemon.recover(bootTime ? bootTime() : std::nullopt);
    });
    tick();
}

void DaemonClient::tick() {
    call(
        [](Daemon& daemon) {
            daemon.tick();
            return daemon.saveFailure();
        },
        this,
        [this](const DaemonReply<std::optional<std::string>>& reply) {
            if (!reply.ok()) {
                logFailure(reply.error());
            } else if (reply.value() != saveFailure_) {
                saveFailure_ = reply.value();
                emit saveFailureChanged();
            }
            emit ticked();
            ticker_->start(); // the pause runs from the end of this tick
        });
    emit tickQueued();
}

void DaemonClient::enqueue(std::function<void(Daemon&)> job) {
    queue_->post([this, job = std::move(job)] { job(*daemon_); });
}

void DaemonClient::deliver(std::function<void()> task) {
    // Every reply is posted to this one object from the one daemon thread, so
    // replies arrive on the main thread in the order the operations ran.
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void DaemonClient::logFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        qWarning("A daemon operation failed: %s", failure.what());
    } catch (...) {
        qWarning("A daemon operation failed.");
    }
}

} // namespace halvenmoor
