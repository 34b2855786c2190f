#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "HalvenmoorCore/web/BrowserGrace.h"
#include "platform/Workspace.h"
#include "platform/browser/BrowserDiscovery.h"
#include "platform/browser/BrowserModel.h"

namespace halvenmoor {

// One running copy of a browser that can't be read while websites are
// locked (and is closed then), and why: its extension isn't connected (not
// added in its profile, or it can't reach the app from there), it can't reach
// the app because its profile folder was left alone, it is connected but
// doesn't see private windows, or it runs in a sandbox.
struct BrowserClosingCopy {
    enum class Lacks { extension, privateWindows, sandbox, folder };
    std::string profile{}; // the profile folder it holds; empty when unknown
    Lacks lacks = Lacks::extension;
    // For folder: why that folder was left alone.
    std::optional<NativeHostInstaller::Result::Failure> leftAlone{};

    // The copy's account of itself; none when it is read while websites are locked.
    static std::optional<BrowserClosingCopy> of(const BrowserInstance& copy);

    bool operator==(const BrowserClosingCopy&) const = default;
};

// What keeps one running browser from being read while websites are locked,
// copy by copy: every place that speaks of the browser gives this account.
struct BrowserAccount {
    Browser browser;
    // The copies of it that can't be read, and how many copies of it run in
    // all (those read among them): when some are read, only these count.
    std::vector<BrowserClosingCopy> copies{};
    std::size_t runningCopies = 0;

    // What the user does first for it to be read: set up again the copies
    // whose profile folders were left alone (once the folders are put
    // right), connect it (add the extension where it lacks it), let its
    // extension see private windows, or nothing the app can offer (it runs
    // in a sandbox). Nothing known of its copies: connect it.
    enum class Fix { retryFolder, connect, allowPrivateWindows, none };
    Fix fix() const;
    // Whether the account names the copies: several run, and each one that
    // can't be read has its profile folder known.
    bool namesCopies() const;

    // The account of each running browser with a copy that can't be read,
    // in the order they are first listed.
    static std::vector<BrowserAccount> of(const std::vector<BrowserInstance>& instances);

    bool operator==(const BrowserAccount&) const = default;
};

// One browser that can't be read and is about to be closed.
struct BrowserClosingCountdown {
    Browser browser;
    long long seconds = 0;   // whole seconds left before it is asked to quit
    bool canConnect = false; // connecting it would stop the countdown
    // The copies of it that are closed, and how many copies of it run in all
    // (those read among them): when some stay, only these close.
    std::vector<BrowserClosingCopy> copies{};
    std::size_t runningCopies = 0;

    BrowserAccount account() const { return {browser, copies, runningCopies}; }

    bool operator==(const BrowserClosingCountdown&) const = default;
};

// While websites are locked, counts down every open browser that is not
// connected and quits it when its time is up: politely first, by force more
// than 8 seconds later. Each running copy of a browser counts on its own: the
// copies that can't be read (no bridge of their own, a sandbox, or private
// windows hidden from the extension) are the ones quit, never a copy that is
// read. Times are seconds on the monotonic clock.
//
// A countdown waits while the user makes the browser readable: while it is
// being connected, and while every copy of it that can't be read is one whose
// extension is connected and lacks only the private-window permission with
// its details page open (where that permission is switched), or whose bridge
// went away just now after that (switching the permission reloads the
// extension). Private windows stay unread meanwhile, so the waiting is
// bounded: at most `holdLimit` seconds for each browser while websites stay
// locked.
class BrowserClosing {
  public:
    static constexpr double forceAfter = 8;
    // The most a countdown waits for one browser while websites stay locked.
    static constexpr double holdLimit = 60;
    // How long a copy whose bridge went away while its permission was being
    // switched counts as reloading its extension.
    static constexpr double reloadGrace = 10;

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
    // What a running copy lacks to be read while websites are locked; none
    // when it is read.
    static std::optional<BrowserClosingCopy::Lacks> lacks(const BrowserInstance& copy);
    // Whether the user is switching on the private-window permission of a
    // copy whose extension is connected and lacks only that.
    static bool isSwitchingPermission(const BrowserInstance& copy);

    // One pass at `now`; quits through the workspace what is due and answers
    // the countdowns in candidate order (none when nothing was checked yet).
    std::optional<std::vector<BrowserClosingCountdown>> pass(const Inputs& inputs, Workspace& workspace,
                                                             double now);

    const BrowserGrace& grace() const { return grace_; }
    // Seconds each browser's countdown has waited while websites stayed locked.
    const std::map<std::string, double>& held() const { return held_; }

  private:
    // Whether every copy of the browser that can't be read is having its
    // permission switched, or reloads its extension after that.
    bool allSwitching(const std::vector<const BrowserInstance*>& copies, double now) const;
    void hold(const std::string& id, double seconds);

    BrowserGrace grace_;
    std::map<std::string, double> closeAsked_;
    double lastGrace_ = 0;
    std::map<std::string, double> held_;
    // The copies last seen switching, by browser and process, and when.
    using CopyKey = std::tuple<std::string, std::int32_t, std::uint64_t>;
    std::map<CopyKey, double> switching_;
};

} // namespace halvenmoor
