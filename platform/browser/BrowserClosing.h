#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HalvenmoorCore/web/BrowserGrace.h"
#include "platform/Workspace.h"
#include "platform/browser/BrowserDiscovery.h"

namespace halvenmoor {

// One browser that can't be read and is about to be closed.
struct BrowserClosingCountdown {
    Browser browser;
    long long seconds = 0;   // whole seconds left before it is asked to quit
    bool canConnect = false; // connecting it would stop the countdown

    bool operator==(const BrowserClosingCountdown&) const = default;
};

// While websites are locked, counts down every open browser that is not
// connected and quits it when its time is up: politely first, by force more
// than 8 seconds later. Times are seconds on the monotonic clock.
class BrowserClosing {
  public:
    static constexpr double forceAfter = 8;

    struct Inputs {
        bool checked = false;       // the first browser scan has finished
        bool locked = false;        // some website block is locked
        bool everConnected = false; // a browser was ever connected
        std::vector<Browser> installed;
        std::vector<Browser> unsupported;
        std::set<std::string> connected; // browsers whose access is connected
        std::set<std::string> probed;    // browsers whose permission was found out
        std::optional<std::string> connecting;
    };

    // One pass at `now`; quits through the workspace what is due and answers
    // the countdowns in candidate order (none when nothing was checked yet).
    std::optional<std::vector<BrowserClosingCountdown>> pass(const Inputs& inputs, Workspace& workspace,
                                                             double now);

    const BrowserGrace& grace() const { return grace_; }

  private:
    BrowserGrace grace_;
    std::map<std::string, double> closeAsked_;
    double lastGrace_ = 0;
};

} // namespace halvenmoor
