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
};

// The status line the home screen, the session screen and the menu-bar
// window show: what isn't blocked and where, and what happens to a browser
// that isn't connected. None when nothing needs saying. A browser whose
// extension reads its normal windows but not its private ones is named as
// connected, and closing is named only while websites are locked.
std::optional<QString> browserStatusLine(const BrowserStatusInputs& inputs);

// How much room the line under a closing browser's headline has: the
// banner's and the notification's (full), or the island's (brief), which
// names each profile folder by its own name and says what is missing in a
// few words.
enum class ClosingWording { full, brief };

// The line under the headline of a browser about to be closed, in the
// closing banner, the island's closing card and the notification: what keeps
// it from being read, in the status line's words (its extension isn't
// connected, or is but not in private windows), and, while it runs in
// several copies, which of them close, by their profile folders.
QString browserClosingDetail(const BrowserBlocker::Closing& closing,
                             ClosingWording wording = ClosingWording::full);

} // namespace halvenmoor
