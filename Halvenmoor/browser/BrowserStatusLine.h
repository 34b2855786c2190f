#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QString>

#include "Halvenmoor/browser/BrowserBlocker.h"

namespace halvenmoor {

// What the status line is made of: the browser blocker's fields as it holds
// them now.
struct BrowserStatusInputs {
    bool checked = false;      // the first look for browsers has finished
    bool hasSiteRules = false; // something blocks websites
    // Some installed browser is connected, or some copy of one can be read.
    bool anyConnected = false;
    // Websites are locked, so a browser that can't be read is closed.
    bool closesUnconnected = false;
    bool blockPageUp = false;
    std::vector<Browser> installed{};
    std::map<std::string, BrowserBlocker::Access> access{}; // a missing entry: not connected
    std::set<std::string> running{};
    std::vector<BrowserBlocker::Limited> limits{};
    std::vector<BrowserAccount> accounts{}; // what keeps each running browser from being read
};

// The status line the home screen, the session screen and the menu-bar
// window show: what isn't blocked and where, and what happens to a browser
// that isn't connected. None when nothing needs saying. A browser whose
// extension reads its normal windows but not its private ones is named as
// connected, and closing is named only while websites are locked. Of a
// browser that runs in several copies, the copies that aren't read are named
// by their profile folders; one whose folder was left alone says so.
std::optional<QString> browserStatusLine(const BrowserStatusInputs& inputs);

// The note under a running browser's row: what keeps its copies from being
// read and what the user does about it, naming each copy by its profile
// folder when several run. None when its button says it all: a browser that
// simply isn't connected.
std::optional<QString> browserAccountNote(const BrowserAccount& account);

// The note under the row of a browser that stopped running while it couldn't
// be read (none known: only that it wasn't connected): why its row still
// offers a fix.
QString browserLastAccountNote(const std::optional<BrowserAccount>& account);

// The title of the button that applies a fix: "Try again", "Connect" (or
// "Fix" for a browser that was refused), "Allow in Incognito"; none for a
// browser nothing the app offers helps.
std::optional<QString> browserFixTitle(BrowserAccount::Fix fix, bool refused = false);

// How much room the line under a closing browser's headline has: the
// banner's and the notification's (full), or the island's (brief), which
// names each profile folder by its own name and says what is missing in a
// few words.
enum class ClosingWording { full, brief };

// The line under the headline of a browser about to be closed, in the
// closing banner, the island's closing card and the notification: what keeps
// it from being read, in the status line's and the row's words (its
// extension isn't connected, or is but not in private windows, or its
// profile folder was left alone and why), and, while it runs in several
// copies, which of them close, by their profile folders.
QString browserClosingDetail(const BrowserBlocker::Closing& closing,
                             ClosingWording wording = ClosingWording::full);

} // namespace halvenmoor
