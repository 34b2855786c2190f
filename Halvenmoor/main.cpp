#include "Halvenmoor/shell/HalvenmoorApp.h"
#include "Halvenmoor/shell/ProcessEntry.h"
#include "platform/TerminationSignal.h"

int main(int argc, char** argv) {
    using namespace halvenmoor;
    // Before any thread exists, so a SIGTERM at any point, also while
    // waiting for the instance lock, ends the process cleanly.
    TerminationSignal::catchSignal();
    if (acquireInstanceLock(argc, argv) == LaunchDecision::exit) {
        return 0;
    }
    // Until the event loop answers it (installTerminationHandler()).
    TerminationSignal::endAtOnceWhileStarting();
    return HalvenmoorApp::main(argc, argv);
}
