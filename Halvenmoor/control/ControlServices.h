#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HalvenmoorCore/model/AppChoice.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/BlocksLimits.h"
#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/model/LockQuestions.h"
#include "HalvenmoorCore/model/Place.h"
#include "HalvenmoorCore/model/Schedule.h"
#include "HalvenmoorCore/model/Session.h"
#include "HalvenmoorCore/model/SessionRecord.h"
#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/support/Date.h"
#include "daemon/StartSessionRequest.h"

class QObject;

namespace halvenmoor {

// What the control server asks of the app: the same stores, lock answers and
// daemon queue the screens use, so a tool can do nothing a screen couldn't.
// Every call but `clock` is made on the main thread.
struct ControlServices {
    // The session started, or the daemon's refusal (a SessionError) or
    // another failure; exactly one of the two is set.
    using SessionStarted = std::function<void(const std::optional<Session>&, std::exception_ptr)>;

    // The blocks store.
    std::function<const std::vector<Block>&()> blocks;
    std::function<std::optional<Block>(const Uuid&)> block;
    std::function<bool(const Block&, bool allowLocked, bool allowSiteLock)> save;
    // The limit saving the block would pass, and the room left; none when
    // it fits (or when unset).
    std::function<std::optional<BlocksOverflow>(const Block&)> overflow;
    // The blocks file couldn't be read whole: nothing can be changed.
    std::function<bool()> held;

    // The app's lock answers, and the time and boot they are judged at.
    const LockQuestions* locks = nullptr;

    // The session monitor's last state, and a fresh read of it: `done` runs
    // once the monitor has the daemon's state, unless `context` is gone.
    std::function<DaemonState()> state;
    std::function<void(QObject* context, std::function<void()> done)> refreshState;
    // Starts a session through the daemon's queue; `done` runs on the main
    // thread unless `context` is gone.
    std::function<void(const StartSessionRequest&, QObject* context, SessionStarted done)> startSession;

    // The finished sessions, oldest first.
    std::function<std::vector<SessionRecord>()> history;
    std::function<std::vector<Schedule>()> schedules;
    // The saved places, whether they can be read, and whether location may
    // be used at all times.
    std::function<std::vector<Place>()> places;
    std::function<bool()> placesReadable;
    std::function<bool()> locationAllowed;

    // A fresh scan of the apps that can be put into a block.
    std::function<std::vector<AppChoice>()> scanApps;

    // The wall clock of parsing (read on connection threads, so it must be
    // safe to read from any thread) and the monotonic clock of the rescan
    // throttle.
    std::shared_ptr<Clock> clock;
};

} // namespace halvenmoor
