#pragma once

// When a browser whose tabs can't be read has to be closed while websites are
// locked: a minute of grace when it is first seen, and at least 15 seconds
// when it is opened again. Times are seconds on one clock the caller chooses.

#include <map>
#include <optional>
#include <set>
#include <string>

namespace halvenmoor {

struct BrowserGrace {
    // Grace for a browser that becomes tracked.
    static constexpr double first = 60;
    // The least grace for a tracked browser that is opened again.
    static constexpr double again = 15;

    // When each tracked browser is due to be closed.
    std::map<std::string, double> deadlines;
    // The browsers open at the last update.
    std::set<std::string> wasOpen;

    bool operator==(const BrowserGrace&) const = default;

    // One enforcement pass: the browsers open now, those whose tabs can be
    // read, and whether the rule is in force. Gives the browsers to close now.
    // Switching the rule off forgets everything.
    std::set<std::string> update(const std::set<std::string>& open, const std::set<std::string>& readable,
                                 bool active, double now);

    // Whole seconds left (rounded up, never below 0) for a browser that was
    // open at the last update and has a deadline; none otherwise.
    std::optional<long long> secondsLeft(const std::string& browser, double now) const;

    // Moves a browser's deadline later; nothing for an untracked browser.
    void pause(const std::string& browser, double seconds);
};

} // namespace halvenmoor
