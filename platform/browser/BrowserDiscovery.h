#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "HalvenmoorCore/web/BrowserProbe.h"
#include "platform/DesktopAppIndex.h"

namespace halvenmoor {

// A web browser: the identifier the rest of the system knows it by, and the
// name shown for it.
struct Browser {
    std::string id;
    std::string name;

    bool operator==(const Browser&) const = default;
};

struct InstalledBrowsers {
    std::vector<Browser> installed;   // can be read and redirected, in browserOrder
    std::vector<Browser> unsupported; // can't be read, by name
};

// Which installed apps are web browsers, from their desktop entries: an app
// that handles https addresses, opens HTML files and calls itself a web
// browser. Its tabs can be read when the browser extension can be connected
// to it.
class BrowserDiscovery {
  public:
    // The browsers known to be readable, in preference order.
    static std::span<const Browser> knownBrowsers();
    // The browsers whose tabs can't be read.
    static std::span<const Browser> unreadableBrowsers();

    // Whether the browser extension can be connected to the browser.
    static bool isConnectable(std::string_view id);

    // Known browsers first, in their table's order, then the others by name
    // (compared by Unicode scalar values, case-sensitively, after NFC).
    static bool browserOrder(const Browser& a, const Browser& b);

    // Whether an identifier may be written into a browser script: 1 to 155
    // bytes, each an ASCII letter, digit, hyphen or full stop.
    static bool isScriptSafe(std::string_view id);

    // What the entry's file declares: its MimeType's x-scheme-handler types
    // as schemes, text/html as the HTML document type, the WebBrowser
    // category as the browsing activity, a scripting definition when the
    // browser can be connected, and whether its program is built on Gecko.
    static BrowserProbe probe(const DesktopEntry& entry);

    // The installed browsers, leaving out this app itself (ownID).
    static InstalledBrowsers installedBrowsers(const DesktopAppIndex& apps, std::string_view ownID);
};

} // namespace halvenmoor
