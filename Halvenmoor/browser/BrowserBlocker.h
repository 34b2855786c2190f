#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <QObject>
#include <QString>

#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/BlockedEvent.h"
#include "HalvenmoorCore/model/EnforcementPlan.h"
#include "HalvenmoorCore/model/Session.h"
#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/web/BlockReports.h"
#include "HalvenmoorCore/web/ChannelLookup.h"
#include "HalvenmoorCore/web/RewriteGuard.h"
#include "HalvenmoorCore/web/WebBlockPolicy.h"
#include "platform/ProcessDetails.h"
#include "platform/ProcessTable.h"
#include "platform/Workspace.h"
#include "platform/browser/BrowserClosing.h"
#include "platform/browser/BrowserDiscovery.h"
#include "platform/browser/BrowserModel.h"
#include "platform/browser/NativeHostInstaller.h"
#include "platform/browser/ScriptThread.h"

class QSettings;

namespace halvenmoor {

// The account of a browser among those given, by its id; none when every
// copy of it is read.
const BrowserAccount* findAccount(const std::vector<BrowserAccount>& accounts, const std::string& browser);
// Whether the copies of the account that aren't read are read in their
// normal windows: the browser is connected, and hides only its private ones.
bool hidesOnlyPrivateWindows(const BrowserAccount& account);

// Enforces websites in the user's browsers: every 2.8 seconds it looks for
// installed and running browsers and whether they are connected, and every
// 0.7 seconds it reads every tab of each connected browser, sends blocked
// tabs to the block page, rewrites searches to strict SafeSearch, closes
// private windows when asked to, reports what it blocked, and closes the
// browsers it can't read while websites are locked. A browser that says a tab
// started loading a new address or a window opened gets that pass at once.
// Each running copy of a browser counts on its own: the browser is connected
// only when every copy is, and a copy that can't be read is closed while
// websites are locked whatever the others are. Lives on the main thread; only
// the browser scripts run on a thread of their own.
class BrowserBlocker : public QObject {
    Q_OBJECT
  public:
    enum class Access { connected, needsPermission, denied };
    using Closing = BrowserClosingCountdown;

    // Why a running browser can't be read whatever the user connects: its
    // extension isn't allowed in private windows while websites are locked,
    // or it runs in a sandbox its extension can't reach out of.
    enum class Limit { privateWindows, flatpak, snap };
    struct Limited {
        Browser browser;
        Limit limit = Limit::privateWindows;

        bool operator==(const Limited&) const = default;
    };

    // Permission answers, as the browser scripts report them.
    static constexpr int allowed = 0;
    static constexpr int notAskedYet = ScriptError::notAskedYet;
    static constexpr int refused = ScriptError::notAllowed;
    static constexpr int notRunning = ScriptError::notRunning;

    // What setting up one running copy of a browser came to: its extension
    // can reach the app now (or never will through this), ask again later,
    // or it failed and the user is told why.
    struct CopySetUp {
        using Failure = NativeHostInstaller::Result::Failure;
        enum class Answer { done, later, failed } answer = Answer::done;
        // Why its folder was left alone: for failed, and for later should it
        // stay that way.
        std::optional<Failure> failure{};

        bool operator==(const CopySetUp&) const = default;
    };

    struct Services {
        std::shared_ptr<BrowserModel> browsers; // none: no browser answers
        std::shared_ptr<const Clock> clock;     // none: the system's
        std::shared_ptr<Workspace> workspace;   // none: no app runs
        // Finds the installed browsers, on a thread of its own; none: nothing is installed.
        std::function<InstalledBrowsers()> discover;
        QSettings* defaults = nullptr;                     // none: the app's user defaults
        std::shared_ptr<ChannelLookup> channels;           // none: no channel is known
        std::function<std::optional<int>()> blockPagePort; // none: the block page is down
        // Connects a browser: installs what lets the browser's extension
        // reach the app and shows the user the remaining steps; calls done
        // when that is over. None: nothing can be connected.
        std::function<void(const Browser&, std::function<void()> done)> connectAction;
        // Sets up one running copy of a browser that isn't read for its
        // extension to reach the app (a copy with a profile folder of its own
        // needs the bridge's host manifest in there), when the user connected
        // that browser. Asked for each copy as it is first seen, before it is
        // counted down, and for every running copy of a browser being
        // connected. None: nothing to set up.
        std::function<CopySetUp(const BrowserInstance&)> setUpCopy;
        // The profile folder a running copy of a browser holds, for the
        // views to say which copy is closed; none while it can't be told.
        // None: never told.
        std::function<std::optional<std::string>(const BrowserInstance&)> profileOf;
        std::chrono::milliseconds scanPause{2800};
        std::chrono::milliseconds enforcePause{700};
        std::chrono::milliseconds probeWait{100};
        std::chrono::milliseconds connectRetry{500};

        // The system's browsers, apps and clock, and the app's user defaults.
        static Services system();
    };

    explicit BrowserBlocker(QObject* parent = nullptr);
    explicit BrowserBlocker(Services services, QObject* parent = nullptr);
    ~BrowserBlocker() override;

    // ---- What the views and the shell read ----
    const std::vector<Browser>& installed() const { return installed_; }
    const std::map<std::string, Access>& access() const { return access_; }
    const std::set<std::string>& running() const { return running_; }
    const std::vector<Browser>& unsupported() const { return unsupported_; }
    const std::optional<std::string>& connecting() const { return connecting_; }
    // The hints left by failed connects, in the language of the moment.
    std::map<std::string, QString> notes() const;
    bool checked() const { return checked_; }
    const std::vector<Closing>& closing() const { return closing_; }
    // The running browsers that can't be read and why, installed ones first.
    const std::vector<Limited>& limits() const { return limits_; }
    // What keeps each running browser from being read while websites are
    // locked, copy by copy (private windows count whether or not something
    // is locked); a browser every copy of which is read has none.
    const std::vector<BrowserAccount>& accounts() const { return accounts_; }
    // The account of each browser that stopped running while it had one, by
    // id, until it runs again: why its row still asks for a fix.
    const std::map<std::string, BrowserAccount>& lastAccounts() const { return lastAccounts_; }
    // Whether some copy of the browser runs and every running copy of it is
    // read, private windows too: a lock closes none of them.
    bool readWhileLocked(const std::string& browser) const;
    // The first installed browser a lock leaves open: one that runs read in
    // every copy, private windows too, or else one that is connected and
    // doesn't run. None while an installed browser runs connected but hides
    // its private windows somewhere.
    std::optional<Browser> readyForALock() const;
    // Whether an installed browser runs connected, but hides its private
    // windows from its extension in some copy.
    bool hidesPrivateWindows() const;
    bool hasSiteRules() const { return hasSiteRules_; }
    // Whether some installed browser is connected, or some copy of one can be read.
    bool anyConnected() const;
    // The status line: why websites aren't blocked right now, or none.
    std::optional<QString> warning() const;
    // Whether any browser was ever connected (worked out on first use).
    bool everConnected() const;
    // While websites are locked, a browser that can't be read is closed
    // (once some browser was ever connected).
    bool closesUnconnected() const;

    // ---- What the shell and the daemon write ----
    const std::optional<Session>& session() const { return session_; }
    // Stores the session; when it differs from the one stored before (two
    // absent sessions are equal), the web policy is worked out anew.
    void setSession(std::optional<Session> session);
    // The blocks that apply outside sessions, copied only when they differ
    // from the blocks held; applyPolicy() makes them count.
    void setBlocks(const BlockRefs& blocks);
    // Works the web policy out anew when the session or the blocks changed
    // since it last was, and gives the connected browsers its redirects.
    void applyPolicy();
    bool locked = false; // some website block is locked now
    // Sets `locked`; the views hear of a change, as it changes what they say.
    void setLocked(bool value);

    // Told of each blocked page it reports.
    std::function<void(const BlockedEvent&)> onBlocked;
    // Told the name of the block of each page it reports.
    std::function<void(const std::string& blockName)> onBlockedBy;
    // Asked how many timed opens a block has left today; none when it offers none.
    std::function<std::optional<int>(const std::string& blockName)> opensLeft;
    // Told of each browser newly counted down for closing.
    std::function<void(const Closing&)> onClosing;

    // Starts the two loops; once.
    void start();
    // Connects a browser (the user pressed Connect); one at a time.
    void connectBrowser(const Browser& browser);
    // Does what its account says would let the browser be read (the user
    // pressed its button): sets up again the copies whose folders were left
    // alone, connects it, or opens its extension's details where the copies
    // that hide their private windows allow them; connects it when it has no
    // account.
    void fixBrowser(const Browser& browser);
    // Opens a web address in a new tab of the browser's first copy that is
    // read; false when none is.
    bool openInReadCopy(const std::string& browser, const std::string& address);

    // ---- One pass each; the loops run them ----
    void scan(std::function<void()> done = {});
    void enforce(std::function<void()> done = {});
    // A browser said something changed: its pass runs now, or right after
    // the pass under way, together with whatever else asked meanwhile.
    void enforceSoon(const std::string& browser);
    // A browser named the address a tab started loading: reported at once
    // when it is blocked, since the browser may send it to the block page
    // itself before any look at the tab sees it; the browser's pass runs soon.
    void navigationStarted(const std::string& browser, const std::string& address);
    void closeUnconnected();
    // Records a permission answer; false when it was none of the three answers.
    bool setConnected(int status, const std::string& browser);
    QString blockPageURL(const std::string& blockName, const std::string& site) const;
    void reportBlocked(const std::string& blockName, const std::string& site, const std::string& browser);
    // Whether the browser rests after it stopped answering.
    bool isResting(const std::string& browser) const;
    // The permission answer for the running copies of one browser: allowed
    // when every copy can be read (and, while websites are locked, sees
    // private windows), refused when one can't, not running when none runs.
    static int permissionStatus(const std::vector<BrowserInstance>& copies, bool locked);
    // The system's reading of a copy's profile folder: the installer's, from
    // the copy's command line and working folder read from procfs, only while
    // the process is still that copy.
    static std::optional<std::string> profileOfCopy(const NativeHostInstaller& installer,
                                                    const BrowserInstance& copy,
                                                    const ProcessDetails& details,
                                                    const ProcessTable& processes);
    // The system's setting up of one copy: the installer writes the host
    // manifest into the copy's own profile folder when the user connected
    // that browser; the copy's command line and working folder are read from
    // procfs, and only while the process is still that copy.
    static CopySetUp setUpCopyOf(const NativeHostInstaller& installer, const BrowserInstance& copy,
                                 const ProcessDetails& details, const ProcessTable& processes);

  signals:
    // The stored session changed, so the web policy was worked out anew.
    void sessionChanged();
    // One of the fields the views read changed.
    void changed();

  private:
    using Tabs = ScriptThread::Tabs;

    QSettings& defaults() const;
    Clock::Monotonic monotonicNow() const;
    double uptime() const;
    void handleScriptError(std::optional<int> error, const std::string& browser);
    void scheduleScan();
    void scheduleEnforce();
    // Runs the loop's pass or the passes browsers asked for, one at a time.
    void pump();
    void enforceBrowsers(const std::set<std::string>& only, std::function<void()> done);
    void readInstances();
    // Sets up the copies not set up yet, as setUpCopy says.
    void setUpCopies();
    // Gives each copy its profile folder, as profileOf says, asked until
    // known or until the copy has run a while.
    void readProfiles();
    // Works out the limits and the accounts from the copies last read.
    void updateLimits();
    // Gives each copy whose folder was left alone the reason.
    void markFoldersLeftAlone();
    void scanRunning(std::function<void()> done);
    void probe(const std::string& browser);
    void awaitProbes(int attemptsLeft, std::function<void()> done);
    void askToConnect(const Browser& browser, int attempt);
    void finishConnect(const std::string& browser);
    void enforceBrowser(std::shared_ptr<const std::vector<Browser>> browsers,
                        std::shared_ptr<const std::set<std::string>> running, std::size_t index,
                        std::function<void()> done);
    void enforceTabs(const std::string& browser, std::shared_ptr<const Tabs> tabs, std::size_t window,
                     std::size_t tab, std::function<void()> next);
    template <class T> void assign(T& field, T value);
    // What the browsers may send to the block page themselves, by host.
    std::vector<BrowserRedirect> redirects() const;
    // Gives a browser the redirects when they changed or its lease needs
    // renewing.
    void giveRedirects(const std::string& browser);

    Services services_;
    std::vector<Browser> installed_;
    std::map<std::string, Access> access_;
    std::set<std::string> running_;
    std::vector<Browser> unsupported_;
    std::optional<std::string> connecting_;
    std::map<std::string, LocalizedText> notes_;
    bool checked_ = false;
    std::vector<Closing> closing_;
    mutable std::optional<bool> everConnected_;
    BrowserClosing closer_;
    double lastScan_ = -60;
    bool hasSiteRules_ = false;
    std::set<std::string> probed_;
    std::set<std::string> asking_;
    std::optional<Session> session_;
    std::vector<Block> blocks_;
    WebBlockPolicy policy_;
    // The policy is the one of session_ and blocks_.
    bool policyCurrent_ = false;
    // Worked out once per policy, when a browser is first given them: the
    // passes ask for them often, and a policy of hundreds of thousands of
    // hosts takes a while to sort out, which a start with no browser
    // connected yet needn't wait for.
    mutable std::optional<std::vector<WebBlockPolicy::HostRedirect>> hostRedirects_;
    std::unique_ptr<ScriptThread> scripts_;
    // When a browser that stopped answering may be asked again.
    std::map<std::string, Clock::Monotonic> restUntil_;
    RewriteGuard rewrites_;
    BlockReports reports_;
    std::thread discovery_; // finds the installed browsers off the main thread
    bool started_ = false;
    std::vector<BrowserInstance> instances_; // every running browser, as last read
    // The copies set up (or given up on), and when each copy still asked
    // about was first seen: by browser, pid and start time.
    using CopyKey = std::tuple<std::string, std::int32_t, std::uint64_t>;
    std::set<CopyKey> copiesDone_;
    std::map<CopyKey, double> copiesSeen_;
    // Why a copy's set-up failed, kept on its browser's row while it runs.
    std::map<CopyKey, NativeHostInstaller::Result::Failure> copyFailures_;
    // The browsers whose note says why a copy's folder was left alone.
    std::set<std::string> noteOfFolder_;
    // The profile folder of each copy (empty: never told), and when each copy
    // still asked about was first seen.
    std::map<CopyKey, std::string> profiles_;
    std::map<CopyKey, double> profilesSeen_;
    bool instancesFresh_ = false;    // read by the loop's pass that closing follows
    std::set<std::string> readable_; // browsers with some copy that can be read
    std::vector<Limited> limits_;
    std::vector<BrowserAccount> accounts_;
    std::map<std::string, BrowserAccount> lastAccounts_;
    // The passes: one at a time; the loop's when due, else one for the
    // browsers that asked since the last pass began.
    bool passing_ = false;
    bool loopDue_ = false;
    std::set<std::string> asked_;
    // The redirects each browser was last given, and when.
    struct Given {
        std::vector<BrowserRedirect> redirects;
        Clock::Monotonic at;
    };
    std::map<std::string, Given> given_;
    // Lets the browsers' threads reach this blocker for as long as it lives.
    struct Relay;
    std::shared_ptr<Relay> relay_;
};

} // namespace halvenmoor
