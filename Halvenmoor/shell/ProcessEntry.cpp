#include "Halvenmoor/shell/ProcessEntry.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>

#include "HalvenmoorCore/support/DataDirectory.h"
#include "HalvenmoorCore/support/Resources.h"
#include "platform/InstanceLock.h"
#include "platform/LaunchMode.h"
#include "platform/TerminationSignal.h"
#include "platform/desktop/HandOver.h"
#include "platform/desktop/XdgLoginAgent.h"
#include "platform/update/NewVersionStart.h"

namespace halvenmoor {

LaunchDecision acquireInstanceLock(int& argc, char** argv) {
    // The new version of an update tells the old one that it runs, then
    // waits like the background agent until the old one has quit.
    confirmStartedAfterUpdate();
    std::filesystem::path folder;
    try {
        folder = createDataDirectory();
    } catch (const DataDirectoryError& error) {
        std::fprintf(stderr, "Halven Moor runs without its single-instance lock: %s\n", error.what());
        return LaunchDecision::run;
    }
    // The connector starts the app only to have one answering; it never
    // waits for a running one, which answers already.
    const bool byConnector = launchedByConnector();
    const bool background = (launchedInBackground() || launchedAfterUpdate()) && !byConnector;
    // The login's agent, where a user manager can keep it running, lets
    // the manager's unit be the agent instead.
    if (launchedInBackground() && !byConnector && !launchedAfterUpdate() &&
        XdgLoginAgent(XdgLoginAgent::Paths::forThisUser()).startUnitInstead()) {
        return LaunchDecision::exit;
    }
    auto result = InstanceLock::take(folder, background, &TerminationSignal::requested);
    // A connector looks at the lock by holding it shared for an instant; a
    // start in that instant must not take it for a running instance.
    for (int retry = 0; retry < 3 && result.outcome == InstanceLock::Outcome::heldElsewhere; ++retry) {
        ::close(result.descriptor);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        result = InstanceLock::take(folder, background, &TerminationSignal::requested);
    }
    // An update's new version waits for the lock as the agent does, and
    // the next window must be the new version's: the agent lets it go first.
    if (launchedInBackground() && !byConnector && !launchedAfterUpdate()) {
        for (int turn = 0; turn < 3 && result.outcome == InstanceLock::Outcome::held &&
                           !runningCopies(executablePath(), LaunchKind::afterUpdate).empty();
             ++turn) {
            ::close(result.descriptor);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            result = InstanceLock::take(folder, background, &TerminationSignal::requested);
        }
    }
    switch (result.outcome) {
    case InstanceLock::Outcome::held:
        return LaunchDecision::run;
    case InstanceLock::Outcome::withoutLock:
        std::fprintf(stderr, "Halven Moor runs without its single-instance lock: %s\n",
                     std::strerror(result.error));
        return LaunchDecision::run;
    case InstanceLock::Outcome::interrupted:
        return LaunchDecision::exit;
    case InstanceLock::Outcome::heldElsewhere:
        if (byConnector) {
            return LaunchDecision::exit;
        }
        break;
    }
    // A bare application object, only for the session bus.
    QCoreApplication app(argc, argv);
    HandOver::runOnSessionBus();
    return LaunchDecision::exit;
}

} // namespace halvenmoor
