/*
 * Defines the class's destructor outside the class body, with default behaviour.
 */
#include "daemon/EnforcerEventsProtocol.h"

namespace halvenmoor {

EnforcerEventsProtocol::~EnforcerEventsProtocol() = default;

} // namespace halvenmoor
