/*
 * Holds the interface's one defined method, the destructor that implementations' destructors call.
 */
#include "daemon/DaemonProtocol.h"

namespace halvenmoor {

DaemonProtocol::~DaemonProtocol() = default;

} // namespace halvenmoor
