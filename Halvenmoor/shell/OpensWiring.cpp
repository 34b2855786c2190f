#include "Halvenmoor/shell/OpensWiring.h"

#include "Halvenmoor/shell/AppEnvironment.h"

namespace halvenmoor {

OpenControlServices openControlServices(AppEnvironment& environment) {
    OpenControlServices services;
    services.state = [&environment](const Block& block, Date now) {
        return environment.opens().state(block, now);
    };
    services.locks = &environment.locks();
    services.open = [&environment](const Uuid& id) { return environment.opens().open(id); };
    services.close = [&environment](const Uuid& id) { environment.opens().close(id); };
    return services;
}

} // namespace halvenmoor
