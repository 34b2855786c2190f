#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "Halvenmoor/browser/BrowserViewSource.h"

namespace halvenmoor {

// The button of a browser that offers the fix its account calls for:
// "Connect" (or "Fix" for a browser refused before), "Try again" for copies
// whose profile folders were left alone, "Allow in Incognito" for copies
// that hide their private windows; "Asking…" while it is being connected.
// Every such button of every window is disabled while any browser is being
// connected.
struct BrowserConnectButton {
    QString title;
    bool enabled = false;

    // The button of a browser that isn't read in every copy (or of its row
    // while it doesn't run); none when nothing the app offers helps it.
    static std::optional<BrowserConnectButton> of(const BrowserViewState& state, const Browser& browser);

    bool operator==(const BrowserConnectButton&) const = default;
};

// One browser's row: a green dot and "Connected" or "Not running" when it is
// connected; a green dot and "Allow in Incognito" when its extension reads
// only its normal windows, with below what to switch on for the private ones;
// else an amber dot, the button of its fix and, below, what keeps its copies
// from being read (naming each copy by its profile folder when several run),
// or why it can't be read (its sandbox), or the hint of its last failed
// connect, or, once it stopped running, why it still isn't connected.
struct BrowserRowContent {
    Browser browser;
    bool connected = false;
    bool divider = false;                       // a line over its top: every row but the first
    std::optional<QString> status;              // connected: "Connected" or "Not running"
    std::optional<BrowserConnectButton> button; // not connected, or private windows hidden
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
