#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "HalvenmoorCore/model/Block.h"
#include "daemon/EndChallenge.h"
#include "daemon/StartSessionRequest.h"

namespace halvenmoor {

// What starting and ending sessions from the app's windows asks of the app.
// Each daemon operation is queued and returns at once; its reply comes on
// the main thread, and not at all when `context` is gone by then. A null
// exception is success.
struct SessionServices {
    // The stored block with the id, if there is one.
    std::function<std::optional<Block>(const Uuid&)> block;
    // Starts a session as this process's user.
    std::function<void(const StartSessionRequest&, QObject* context,
                       std::function<void(std::exception_ptr)> done)>
        startSession;
    // Asks for the running session's early end.
    std::function<void(QObject* context,
                       std::function<void(std::optional<EndChallenge>, std::exception_ptr)> done)>
        requestEnd;
    // Withdraws a firm session's waiting end.
    std::function<void(QObject* context, std::function<void()> done)> cancelPendingEnd;
    // True when the text ended the session.
    std::function<void(const std::string& typed, QObject* context, std::function<void(bool)> done)>
        submitEndChallenge;
    // Reads the daemon's state again; `done` once the app shows it.
    std::function<void(QObject* context, std::function<void()> done)> refresh;
};

} // namespace halvenmoor
