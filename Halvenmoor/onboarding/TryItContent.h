#pragma once

#include <optional>
#include <string>

#include <QString>

#include "HalvenmoorCore/model/OnboardingFlow.h"

namespace halvenmoor {

// How far the user's browser is from being ready for the plan's lock: none
// is connected; one runs connected, but its extension doesn't see private
// windows (a lock would close it); or one is ready (it runs read in every
// window, or it is connected and doesn't run, so a lock closes nothing).
enum class TryItBrowser { none, privateWindowsHidden, ready };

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

    // `browser`: how ready the user's browser is; `demoHost`: the sample
    // address's host without "www.", none without a sample address. Only a
    // ready browser counts as connected: the site opens in it and the test
    // passes, so the plan's lock starts, only then. A block seen before the
    // browser hid its private windows is no pass while it hides them.
    static TryItContent of(const OnboardingFlow& flow, TryItBrowser browser,
                           const std::optional<std::string>& demoHost);
};

} // namespace halvenmoor
