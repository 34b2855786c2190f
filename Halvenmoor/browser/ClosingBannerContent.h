#pragma once

#include <optional>

#include <QString>

#include "Halvenmoor/browser/BrowserRowsContent.h"
#include "Halvenmoor/browser/BrowserViewSource.h"

namespace halvenmoor {

// What the warning strip shows while browsers are about to be closed: the
// one closing soonest (the first of those that close together), how long it
// has left, what keeps it from being read and which of its copies close (the
// account its row and the status line give), and the button of the fix that
// would stop the countdown (Connect, Try again, Allow in Incognito).
struct ClosingBannerContent {
    Browser browser;
    long long seconds = 0;
    QString headline; // "<name> closes in <n> seconds"
    QString detail;
    std::optional<BrowserConnectButton> button;

    // None while no browser is about to be closed.
    static std::optional<ClosingBannerContent> of(const BrowserViewState& state);

    bool operator==(const ClosingBannerContent&) const = default;
};

} // namespace halvenmoor
