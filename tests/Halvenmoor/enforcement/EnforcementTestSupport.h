#pragma once

// Fakes for the daemon's collaborators (the daemon runs on its own thread
// here, so they are the thread-safe ones of tests/support), helpers that
// wait for the daemon's replies, and a daemon client built over the fakes.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "Halvenmoor/browser/BrowserBlocker.h"
#include "Halvenmoor/enforcement/DaemonClient.h"
#include "Halvenmoor/shell/SystemServices.h"
#include "HalvenmoorCore/model/Block.h"
#include "daemon/StartSessionRequest.h"
#include "tests/daemon/TestBlocks.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeRandom.h"
#include "tests/support/MemoryStateStore.h"

namespace halvenmoor::testing {

using namespace std::chrono_literals;

// Runs one operation on the client's daemon and waits for its reply.
template <class Operation> auto await(DaemonClient& client, Operation operation) {
    using Result = std::invoke_result_t<Operation&, Daemon&>;
    using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, std::decay_t<Result>>;
    std::optional<DaemonReply<Value>> reply;
    QObject context;
    client.call(std::move(operation), &context, [&reply](DaemonReply<Value> r) { reply = std::move(r); });
    if (!waitUntil([&] { return reply.has_value(); })) {
        ADD_FAILURE() << "The daemon didn't answer.";
        return DaemonReply<Value>::failure(std::make_exception_ptr(std::runtime_error("no answer")));
    }
    return std::move(*reply);
}

inline DaemonState stateOf(DaemonClient& client) {
    return await(client, [](Daemon& daemon) { return daemon.state(); }).value();
}

// Waits for `count` more ticks of a started client.
inline bool waitForTicks(DaemonClient& client, int count) {
    int ticks = 0;
    const auto connection = QObject::connect(&client, &DaemonClient::ticked, [&ticks] { ++ticks; });
    const bool done = waitUntil([&] { return ticks >= count; });
    QObject::disconnect(connection);
    return done;
}

using testing::FakeClock;
using testing::FakeRandom;
using testing::makeBlock;
using testing::MemoryStore;

inline DaemonClient::Collaborators fakeCollaborators(std::shared_ptr<Clock> clock,
                                                     std::shared_ptr<StateStore> store,
                                                     std::shared_ptr<ProcessScanner> scanner = nullptr,
                                                     std::function<std::optional<Date>()> bootTime = {}) {
    return DaemonClient::Collaborators{
        .clock = std::move(clock),
        .store = std::move(store),
        .random = std::make_shared<FakeRandom>(),
        .scanner = std::move(scanner),
        .calendar = Calendar("UTC", 1),
        .bootTime = std::move(bootTime),
    };
}

} // namespace halvenmoor::testing
