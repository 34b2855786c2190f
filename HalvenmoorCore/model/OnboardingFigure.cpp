#include "HalvenmoorCore/model/OnboardingFigure.h"

namespace halvenmoor {

// Both figures come from the same 2022 study of teenagers and pornography.
// Its citation and address are left empty until they are confirmed: a wrong
// citation is worse than none.

const OnboardingFigure& OnboardingFigure::firstSeen() {
    static const OnboardingFigure figure{12, false, "firstSeen", "", ""};
    return figure;
}

const OnboardingFigure& OnboardingFigure::byAccident() {
    static const OnboardingFigure figure{58, true, "byAccident", "", ""};
    return figure;
}

} // namespace halvenmoor
