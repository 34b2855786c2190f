#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include <QObject>
#include <QPointer>

#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/support/Date.h"
#include "daemon/Daemon.h"
#include "daemon/Enforcer.h"
#include "daemon/ProcessScanner.h"
#include "daemon/RandomSource.h"
#include "daemon/SerialQueue.h"
#include "daemon/StateStore.h"

class QTimer;

namespace halvenmoor {

// What a daemon operation gave back: its value, or the exception it threw.
template <class T> class DaemonReply {
  public:
    static DaemonReply success(T value) { return DaemonReply(std::move(value), nullptr); }
    static DaemonReply failure(std::exception_ptr error) {
        return DaemonReply(std::nullopt, std::move(error));
    }

    bool ok() const { return error_ == nullptr; }
    // The value; rethrows the operation's exception when it failed.
    const T& value() const {
        if (error_) {
            std::rethrow_exception(error_);
        }
        return *value_;
    }
    std::exception_ptr error() const { return error_; }

  private:
    DaemonReply(std::optional<T> value, std::exception_ptr error)
        : value_(std::move(value)), error_(std::move(error)) {}

    std::optional<T> value_;
    std::exception_ptr error_;
};

// The host of the session daemon in the app's process. It owns the one
// Daemon and runs it on one worker thread behind a first-in, first-out queue:
// operations run strictly one after another, each to its end, and their
// replies reach the main thread as queued calls in the same order. The main
// thread never waits for the daemon.
//
// Lives on the main thread, and is called from there.
//
// It is given the daemon's collaborators and enforcers by whoever builds the
// app's services; it knows none of them by name. Once started it registers
// the enforcers, lets the daemon recover its session and then ticks it: the first tick follows recovery at
// once, and each later one 0.5 s after the previous tick's reply arrived, so
// a slow tick is never made up.
class DaemonClient : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds tickInterval{500};

    struct Collaborators {
        std::shared_ptr<Clock> clock;
        std::shared_ptr<StateStore> store;
        std::shared_ptr<RandomSource> random;
        std::shared_ptr<ProcessScanner> scanner; // none switches app closing off
        Calendar calendar;
        // The time of the last boot, or none when unknown. Called on the
        // daemon's thread.
        std::function<std::optional<Date>()> bootTime;
    };

    // Builds the daemon on its own thread: the saved state is read there,
    // never on the caller's thread.
    explicit DaemonClient(Collaborators collaborators, QObject* parent = nullptr,
                          std::chrono::milliseconds interval = tickInterval);
    // Stops ticking, lets every operation already queued run to its end and
    // drops their replies.
    ~DaemonClient() override;

    // Registers the enforcers and starts ticking; returns at once. A second
    // call, with the same or other enforcers, changes nothing.
    void start(std::vector<std::shared_ptr<Enforcer>> enforcers);
    bool isStarted() const { return ticker_ != nullptr; }
    // The pause between a tick's reply and the next tick.
    std::chrono::milliseconds interval() const { return interval_; }

    // Queues `operation` (called with the Daemon on the daemon's thread) after
    // every operation queued before it, and returns at once. `done` is then
    // called on the main thread with a DaemonReply of the operation's result
    // (std::monostate for none), unless `context` has been destroyed by then.
    template <class Operation, class Done> void call(Operation operation, QObject* context, Done done);

    // Queues an operation whose result nobody waits for. An exception it
    // throws is logged.
    template <class Operation> void post(Operation operation);

    // Why the daemon's latest save failed, as of the last tick; nothing
    // while its saves succeed. Every operation queued before a tick has run
    // by then, so a failed save of any of them shows here.
    const std::optional<std::string>& saveFailure() const { return saveFailure_; }

  signals:
    // A tick has just been queued: what is queued now runs right behind it,
    // on the same wake-up of the daemon's thread.
    void tickQueued();
    // A tick has run to its end.
    void ticked();
    // The daemon's saves began to fail, failed for another reason, or
    // succeed again (saveFailure() then holds nothing).
    void saveFailureChanged();

  private:
    template <class Operation> static auto run(Operation& operation, Daemon& daemon);

    void enqueue(std::function<void(Daemon&)> job);
    // Runs `task` on the main thread, after everything delivered before it.
    void deliver(std::function<void()> task);
    void tick();
    static void logFailure(std::exception_ptr error);

    Collaborators collaborators_;
    std::chrono::milliseconds interval_;
    std::unique_ptr<Daemon> daemon_; // made, used and replaced on the daemon's thread only
    std::unique_ptr<SerialQueue> queue_;
    QTimer* ticker_ = nullptr;
    std::optional<std::string> saveFailure_;
};

template <class Operation> auto DaemonClient::run(Operation& operation, Daemon& daemon) {
    using Result = std::invoke_result_t<Operation&, Daemon&>;
    using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, std::decay_t<Result>>;
    try {
        if constexpr (std::is_void_v<Result>) {
            operation(daemon);
            return DaemonReply<Value>::success(std::monostate{});
        } else {
            return DaemonReply<Value>::success(operation(daemon));
        }
    } catch (...) {
        return DaemonReply<Value>::failure(std::current_exception());
    }
}

template <class Operation, class Done>
void DaemonClient::call(Operation operation, QObject* context, Done done) {
    // The pointer is made here on the main thread and only moved elsewhere;
    // it is read again on the main thread, where the context lives.
    enqueue([this, operation = std::move(operation), target = QPointer<QObject>(context),
             done = std::move(done)](Daemon& daemon) mutable {
        auto reply = run(operation, daemon);
        deliver([target = std::move(target), done = std::move(done), reply = std::move(reply)]() mutable {
            if (target) {
                done(std::move(reply));
            }
        });
    });
}

template <class Operation> void DaemonClient::post(Operation operation) {
    enqueue([operation = std::move(operation)](Daemon& daemon) mutable {
        const auto reply = run(operation, daemon);
        if (!reply.ok()) {
            logFailure(reply.error());
        }
    });
}

} // namespace halvenmoor
