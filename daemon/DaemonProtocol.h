#pragma once

// The messages a separate, privileged daemon process would serve to the app
// and its agent. The daemon here runs inside the app, so nothing implements
// or calls this; it fixes the shape such a process would have. Each
// operation is one asynchronous message: a reply is called once by the
// peer. Records travel in their XPCCoding JSON form.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/model/Session.h"
#include "daemon/EndChallenge.h"
#include "daemon/ScheduleSet.h"
#include "daemon/SessionError.h"
#include "daemon/StartSessionRequest.h"

namespace halvenmoor {

class DaemonProtocol {
  public:
    virtual ~DaemonProtocol();

    // The session that started, or the error that refused it.
    virtual void
    startSession(const StartSessionRequest& request,
                 std::function<void(std::optional<Session>, std::optional<SessionError>)> reply) = 0;
    // The answer to an early end, or the error that refused it.
    virtual void
    requestEnd(std::function<void(std::optional<EndChallenge>, std::optional<SessionError>)> reply) = 0;
    // Whether the typed text ended the session.
    virtual void submitEndChallenge(const std::string& typed, std::function<void(bool)> reply) = 0;
    virtual void cancelPendingEnd(std::function<void()> reply) = 0;
    virtual void currentState(std::function<void(const DaemonState&)> reply) = 0;
    virtual void setSchedules(const ScheduleSet& set, std::function<void()> reply) = 0;
    virtual void reportAppLaunch(std::int32_t pid, const std::string& bundleID) = 0;
    // The kind's text ("filter", "guard", "agent"), as a peer may send any.
    virtual void registerEnforcer(const std::string& kind) = 0;
    virtual void reportAccessibility(bool granted) = 0;
    virtual void promptAgentAccessibility() = 0;
    // Whether the state was purged.
    virtual void purgeStateForUninstall(std::function<void(bool)> reply) = 0;
};

} // namespace halvenmoor
