#pragma once

#include <optional>
#include <string>

#include <QString>

#include "HalvenmoorCore/model/OnboardingFlow.h"

namespace halvenmoor {

// What the try-it step shows for one state of the test and the browsers:
// its title and hint, which notes stand under the browser list and whether
// the open-site button is offered. Pure: tested without a display.
struct TryItContent {
    QString title;                 // the English key, looked up in "Onboarding"
    std::optional<QString> detail; // likewise
    bool seal = false;             // "It works.": the seal instead of the panel
    bool noBrowserNote = false;
    bool whileLockedNote = false;
    bool skipNote = false;
    std::optional<QString> openHost; // the host the open button names

    bool operator==(const TryItContent&) const = default;

    // `connected`: some installed browser is connected; `demoHost`: the
    // sample address's host without "www.", none without a sample address.
    static TryItContent of(const OnboardingFlow& flow, bool connected,
                           const std::optional<std::string>& demoHost);
};

} // namespace halvenmoor
