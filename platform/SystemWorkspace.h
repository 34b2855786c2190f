#pragma once

#include <memory>

#include "platform/InstalledApps.h"
#include "platform/ProcessSignaller.h"
#include "platform/ProcessTable.h"
#include "platform/Workspace.h"

namespace halvenmoor {

// The current user's running apps over the given process table, installed
// apps and signaller, keeping all three alive as long as it lives.
std::shared_ptr<Workspace> makeSystemWorkspace(std::shared_ptr<const ProcessTable> processes,
                                               std::shared_ptr<InstalledApps> apps,
                                               std::shared_ptr<ProcessSignaller> signaller);

} // namespace halvenmoor
