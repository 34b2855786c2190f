#include "Halvenmoor/shell/PlacesWiring.h"

#include "Halvenmoor/shell/AppEnvironment.h"

namespace halvenmoor {

PlaceLockServices placeLockServices(AppEnvironment& environment) {
    PlaceLockServices services;
    services.locks = &environment.locks();
    services.forgetPlace = [&environment](const Uuid& place) { environment.placeForgetter().forget(place); };
    return services;
}

} // namespace halvenmoor
