/*
 * Looks up how long a pulse stays on show by visiting its variant with one overload per case;
 * there is no catch-all, so a case added without a time here won't compile.
 */
#include "Halvenmoor/notch/NotchPulse.h"

namespace halvenmoor {

double NotchPulse::duration() const {
    struct Durations {
        double operator()(const Started&) const { return 4; }
        double operator()(const Blocked&) const { return 2.6; }
        double operator()(const Ended&) const { return 7; }
        double operator()(const Failed&) const { return 4; }
        double operator()(const Milestone&) const { return 3.5; }
        double operator()(const Offer&) const { return 9; }
        double operator()(const Starting&) const { return 1.5; }
    };
    return std::visit(Durations{}, value);
}

} // namespace halvenmoor
