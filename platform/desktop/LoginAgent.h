#pragma once

#include <filesystem>
#include <optional>

#include <QString>

namespace halvenmoor {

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
    // On failure, the reason as a sentence.
    virtual std::optional<QString> registerAgent() = 0;
    // An agent that isn't there is no error.
    virtual std::optional<QString> unregisterAgent() = 0;
    // Starts the registered agent unless one runs besides this process, so
    // that one is left when this process ends.
    virtual std::optional<QString> startAgent() = 0;
    // The system itself starts the agent again whenever it ends (a service
    // manager keeps it); otherwise nothing does unless the app asks.
    virtual bool restartedBySystem() const = 0;

    virtual bool keepAgentInstalled() const = 0;
    // Asks the keep agent to stop, not waiting for it; false when that
    // could not even be asked.
    virtual bool stopKeepAgent() = 0;
};

} // namespace halvenmoor
