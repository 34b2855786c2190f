#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace halvenmoor {

// Why the login agent couldn't be registered, started or removed. The app
// words it for the user, in the user's language.
struct LoginAgentError {
    enum class Kind {
        programNotFound,   // the app's own program can't be found
        noHomeFolder,      // there is no folder to put the agent in
        notWritten,        // `file` couldn't be written, for `reason`
        notRemoved,        // `file` couldn't be removed, for `reason`
        unitNotRead,       // systemd couldn't read the agent's unit
        notStarted,        // systemd couldn't start the agent
        startsAtNextLogin, // no agent could be started now
        notStopped,        // systemd couldn't stop the agent
    };
    Kind kind = Kind::programNotFound;
    std::filesystem::path file;
    std::string reason; // the system's own words

    bool operator==(const LoginAgentError&) const = default;
};

// The app's own login agent, which starts the app's executable with
// "--background" when the user logs in, and the administrator's machine-wide
// keep agent, which the app only finds and stops. XdgLoginAgent is the
// desktop's; tests give their own.
class LoginAgent {
  public:
    enum class Status { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

    virtual ~LoginAgent() = default;

    // The program the agent starts: the app's own executable; empty when it
    // can't be found (the status is then notFound).
    virtual std::filesystem::path program() const = 0;
    virtual Status status() const = 0;
    // On failure, why.
    virtual std::optional<LoginAgentError> registerAgent() = 0;
    // An agent that isn't there is no error.
    virtual std::optional<LoginAgentError> unregisterAgent() = 0;
    // Starts the registered agent unless one runs besides this process, so
    // that one is left when this process ends.
    virtual std::optional<LoginAgentError> startAgent() = 0;
    // The system itself starts the agent again whenever it ends (a service
    // manager keeps it); otherwise nothing does unless the app asks.
    virtual bool restartedBySystem() const = 0;

    virtual bool keepAgentInstalled() const = 0;
    // Asks the keep agent to stop, not waiting for it; false when that
    // could not even be asked.
    virtual bool stopKeepAgent() = 0;
};

} // namespace halvenmoor
