#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QSettings>
#include <QString>
#include <QTimer>

#include "platform/desktop/LoginAgent.h"

namespace halvenmoor {

class LockQuestions;

// Keeps blocking alive when the window is closed or the app quit: owns the
// login agent that starts the app with "--background", reports its status
// and last error, and steps aside when an administrator installed the
// machine-wide keep agent. While something is locked the agent can't be
// turned off: the rule lives here, where it would be unregistered, so that
// no switch shown before the lock began can end blocking after a quit.
// Main thread only.
class BackgroundKeeper : public QObject {
    Q_OBJECT

  public:
    using Status = LoginAgent::Status;

    static constexpr const char* registeredOnceKey = "backgroundRegisteredOnce";

    // `installPrefix`: the folder an installed app lives in; an app run from
    // anywhere else never registers by itself. `locks` says whether something
    // is locked; none: nothing ever is.
    BackgroundKeeper(std::unique_ptr<LoginAgent> agent, QSettings& defaults,
                     std::filesystem::path installPrefix, const LockQuestions* locks = nullptr,
                     QObject* parent = nullptr);

    Status status() const { return status_; }
    // Why the last change of the agent failed, worded in the language of the
    // moment; none when it worked.
    std::optional<QString> error() const;
    // The sentence the user reads for a failure of the agent.
    static QString describe(const LoginAgentError& error);
    const LoginAgent& agent() const { return *agent_; }

    // A firm or locked session runs, or a block is locked, now: the agent
    // can't be turned off.
    bool somethingLocked() const;
    // Registers (on) or unregisters (off) the agent; false, changing
    // nothing, when the keep agent is installed or when turning off while
    // something is locked.
    bool setEnabled(bool on);
    // Once, at start: registers an installed app the first time it runs.
    void registerOnceIfInstalled();
    // Unregisters the app's own agent and stops the keep agent.
    void bootOutKeepAgent();
    void refreshStatus();
    // While the agent is registered, makes sure one runs besides this
    // process: the window's start and the user's Quit call it, so an agent
    // that ended (or this process, when it was the agent) leaves a fresh one
    // to carry on blocking.
    void keepAgentRunning();
    // While the window runs: every `period`, keepAgentRunning(), so that an
    // agent ended by hand (or crashed) is back within about that time and
    // quitting the window still leaves one. Where the system restarts the
    // agent by itself, it is left to the system. `mayStart` is asked first
    // each time: false once the app is ending, which starts none.
    void watchAgent(std::chrono::milliseconds period, std::function<bool()> mayStart);

  signals:
    void statusChanged(halvenmoor::LoginAgent::Status status);
    void errorChanged(const std::optional<QString>& error);

  private:
    void storeStatus(Status status);
    void storeError(std::optional<LoginAgentError> error);

    std::unique_ptr<LoginAgent> agent_;
    QSettings& defaults_;
    std::filesystem::path installPrefix_;
    const LockQuestions* locks_;
    Status status_ = Status::notRegistered;
    std::optional<LoginAgentError> error_;
    QTimer* watch_ = nullptr;
    std::function<bool()> mayStart_;
};

} // namespace halvenmoor
