#include "Halvenmoor/enforcement/DaemonClient.h"

#include <stdexcept>

#include <QMetaObject>
#include <QTimer>
#include <QtGlobal>

#include "Halvenmoor/browser/BrowserBlocker.h"
#include "Halvenmoor/browser/BrowserEnforcer.h"
#include "Halvenmoor/enforcement/LibprocScanner.h"
#include "HalvenmoorCore/support/DataDirectory.h"
#include "daemon/FileStateStore.h"
#include "daemon/SecureRandom.h"
#include "daemon/SystemClock.h"
#include "platform/BootInfo.h"

namespace halvenmoor {

namespace {

// Where the state goes when the user has no data folder: nowhere. Every save
// fails, which the daemon ignores, so sessions still run until the app quits.
class UnsavedStateStore final : public StateStore {
public:
    std::optional<DaemonState> load() override { return std::nullopt; }
    void save(const DaemonState&) override { throw std::runtime_error("There's no folder to keep the state in."); }
};

std::shared_ptr<StateStore> systemStateStore() {
    try {
        return std::make_shared<FileStateStore>((dataDirectory() / "state.json").string());
    } catch (const DataDirectoryError& error) {
        qWarning("Sessions won't survive a restart: %s", error.what());
        return std::make_shared<UnsavedStateStore>();
    }
}

} // namespace

DaemonClient::Collaborators DaemonClient::systemCollaborators() {
    return Collaborators{
        .clock = std::make_shared<SystemClock>(),
        .store = systemStateStore(),
        .random = std::make_shared<SecureRandom>(),
        .scanner = std::make_shared<LibprocScanner>(),
        .calendar = Calendar::current(),
        .bootTime = [] { return BootInfo().bootTime(); },
    };
}

DaemonClient::DaemonClient(QObject* parent) : DaemonClient(systemCollaborators(), parent) {}

DaemonClient::DaemonClient(Collaborators collaborators, QObject* parent, std::chrono::milliseconds interval)
    : QObject(parent), collaborators_(std::move(collaborators)), interval_(interval),
      queue_(std::make_unique<SerialQueue>("hm-daemon")) {
    // Built by the first job, so reading the saved state happens off the main thread.
    queue_->post([this] {
        daemon_ = std::make_unique<Daemon>(collaborators_.clock, collaborators_.store, collaborators_.random,
                                           /*guardAvailable=*/false, std::vector<std::string>{}, collaborators_.scanner,
                                           collaborators_.calendar);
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

void DaemonClient::start(std::shared_ptr<BrowserBlocker> blocker) {
    if (ticker_ != nullptr || blocker == nullptr) {
        return;
    }
    blocker_ = std::move(blocker);
    // Each report becomes its own operation, in the order reported.
    blocker_->onBlocked = [client = QPointer<DaemonClient>(this)](const BlockedEvent& event) {
        if (client) {
            client->post([event](Daemon& daemon) { daemon.reportBlocked(event); });
        }
    };

    ticker_ = new QTimer(this);
    ticker_->setSingleShot(true);
    ticker_->setTimerType(Qt::PreciseTimer);
    ticker_->setInterval(interval_);
    connect(ticker_, &QTimer::timeout, this, &DaemonClient::tick);

    post([enforcer = std::make_shared<BrowserEnforcer>(EnforcerKind::filter, blocker_)](Daemon& daemon) {
        daemon.registerEnforcer(enforcer);
    });
    post([bootTime = collaborators_.bootTime](Daemon& daemon) {
        daemon.recover(bootTime ? bootTime() : std::nullopt);
    });
    tick();
}

void DaemonClient::tick() {
    call([](Daemon& daemon) { daemon.tick(); }, this, [this](const DaemonReply<std::monostate>& reply) {
        if (!reply.ok()) {
            logFailure(reply.error());
        }
        emit ticked();
        ticker_->start(); // the pause runs from the end of this tick
    });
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
