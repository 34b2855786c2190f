#pragma once

// Whether an installed application is a web browser, and whether its tabs can
// be read and redirected, judged from what the application declares.

#include <optional>
#include <set>
#include <string>

namespace halvenmoor {

struct BrowserProbe {
    enum class Kind {
        connectable, // a browser whose tabs can be read and redirected
        unreadable,  // a browser that can't be read; closed while websites are locked
    };

    std::set<std::string> schemes;        // URL schemes it opens
    std::set<std::string> documents;      // document types it opens
    std::set<std::string> activities;     // user-activity types it declares
    std::optional<std::string> scripting; // its scripting definition, when it has one
    bool isGecko = false;

    bool operator==(const BrowserProbe&) const = default;

    // None when the app is not treated as a browser.
    std::optional<Kind> kind() const;

    // Whether a scripting definition declares a tab class and a URL property.
    static bool scriptsTabs(const std::string& definition);
};

} // namespace halvenmoor
