#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "Halvenmoor/browser/BrowserViewSource.h"

namespace halvenmoor {

// The Connect, Fix or "Asking…" button of a browser: every such button of
// every window is disabled while any browser is being connected.
struct BrowserConnectButton {
    QString title;
    bool enabled = false;

    // The button for a browser that isn't connected.
    static BrowserConnectButton of(const BrowserViewState& state, const Browser& browser);

    bool operator==(const BrowserConnectButton&) const = default;
};

// One browser's row: a green dot and "Connected" or "Not running" when it is
// connected, and below, when its extension reads only its normal windows,
// what to switch on for the private ones; else an amber dot, a button and,
// below, why it can't be read (its sandbox) or the hint of its last failed
// connect.
struct BrowserRowContent {
    Browser browser;
    bool connected = false;
    bool divider = false;                       // a line over its top: every row but the first
    std::optional<QString> status;              // connected: "Connected" or "Not running"
    std::optional<BrowserConnectButton> button; // not connected
    std::optional<QString> note;                // why it can't be read, or a stored hint

    bool operator==(const BrowserRowContent&) const = default;
};

// What the list of browsers shows, in order: a row per installed browser;
// the note that none was found once the first look has finished; the note
// naming the browsers that can't be blocked; and, for each running browser
// that isn't installed and can't be read, why. Notes after the first line
// carry a divider.
struct BrowserRowsContent {
    std::vector<BrowserRowContent> rows;
    std::optional<QString> noneFound;
    std::optional<QString> unsupported;
    std::vector<QString> limits{};

    static BrowserRowsContent of(const BrowserViewState& state);
    // Why a running browser can't be read, and what the user does about it.
    static QString limitText(const BrowserBlocker::Limited& limited);

    bool operator==(const BrowserRowsContent&) const = default;
};

} // namespace halvenmoor
