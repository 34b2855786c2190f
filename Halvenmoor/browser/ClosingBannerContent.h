#pragma once

#include <optional>

#include <QString>

#include "Halvenmoor/browser/BrowserRowsContent.h"
#include "Halvenmoor/browser/BrowserViewSource.h"

namespace halvenmoor {

// What the warning strip shows while browsers are about to be closed: the
// one closing soonest (the first of those that close together), how long it
// has left, what keeps it from being read and which of its copies close (the
// status line's account), and a Connect button when connecting it would stop
// the countdown.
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
