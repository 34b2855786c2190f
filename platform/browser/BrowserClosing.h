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
#include "platform/browser/BrowserModel.h"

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
// than 8 seconds later. Each running copy of a browser counts on its own: the
// copies that can't be read (no bridge of their own, a sandbox, or private
// windows hidden from the extension) are the ones quit, never a copy that is
// read. Times are seconds on the monotonic clock.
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
        std::vector<BrowserInstance> instances; // every running browser
    };

    // Whether a running copy of a browser is read while websites are locked.
    static bool isReadWhileLocked(const BrowserInstance& copy);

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
