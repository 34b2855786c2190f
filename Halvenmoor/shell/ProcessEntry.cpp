#include "Halvenmoor/shell/ProcessEntry.h"

#include "platform/desktop/HandOver.h"
#include "platform/InstanceLock.h"
#include "platform/LaunchMode.h"
#include "platform/TerminationSignal.h"

#include "HalvenmoorCore/support/DataDirectory.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace halvenmoor {

LaunchDecision acquireInstanceLock(int& argc, char** argv) {
    std::filesystem::path folder;
    try {
        folder = createDataDirectory();
    } catch (const DataDirectoryError& error) {
        std::fprintf(stderr, "Halven Moor runs without its single-instance lock: %s\n", error.what());
        return LaunchDecision::run;
    }
    const bool background = launchedInBackground();
    const auto result = InstanceLock::take(folder, background, &TerminationSignal::requested);
    switch (result.outcome) {
    case InstanceLock::Outcome::held:
        return LaunchDecision::run;
    case InstanceLock::Outcome::withoutLock:
        std::fprintf(stderr, "Halven Moor runs without its single-instance lock: %s\n", std::strerror(result.error));
        return LaunchDecision::run;
    case InstanceLock::Outcome::interrupted:
        return LaunchDecision::exit;
    case InstanceLock::Outcome::heldElsewhere:
        break;
    }
    // A bare application object, only for the session bus.
    QCoreApplication app(argc, argv);
    HandOver::runOnSessionBus();
    return LaunchDecision::exit;
}

} // namespace halvenmoor
