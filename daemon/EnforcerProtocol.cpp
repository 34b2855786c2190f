#include "daemon/EnforcerProtocol.h"

namespace halvenmoor {

EnforcerProtocol::~EnforcerProtocol() = default;

} // namespace halvenmoor
