#pragma once

#include "platform/ProcessTable.h"

namespace halvenmoor {

// Sends signals to processes named by their identity, so a pid that has since
// been handed to another process is never signalled.
class ProcessSignaller {
  public:
    virtual ~ProcessSignaller() = default;

    // Asks the process to quit with SIGTERM now and, when that same process
    // still runs two seconds later, ends it with SIGKILL. Returns at once;
    // false when the process is gone (or can't be signalled) and nothing was sent.
    virtual bool terminate(const ProcessIdentity& process) = 0;

    // Sends one signal, only while the pid still names that process. Returns
    // whether it was sent.
    virtual bool signal(const ProcessIdentity& process, int signalNumber) = 0;
};

} // namespace halvenmoor
