#include "Halvenmoor/browser/BrowserBlocker.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <QMetaObject>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include "Halvenmoor/browser/BrowserStatusLine.h"
#include "Halvenmoor/browser/ConnectStepsSheet.h"
#include "Halvenmoor/text/DisplayTexts.h"
#include "Halvenmoor/text/Localized.h"
#include "platform/LinuxProcessSignaller.h"
#include "platform/ProcProcessTable.h"
#include "platform/ProcessDetails.h"
#include "platform/SystemWorkspace.h"
#include "platform/XdgInstalledApps.h"
#include "platform/browser/BridgeBrowserModel.h"
#include "platform/browser/NativeHostInstaller.h"
#include "platform/desktop/UserDefaults.h"

namespace halvenmoor {

namespace {

// Why a copy's folder was left alone, in the language of the moment.
LocalizedText leftAloneText(const NativeHostInstaller::Result::Failure& failure, const std::string& browser) {
    return LocalizedText([failure, name = QString::fromStdString(browser)] {
        return ConnectSteps::failureText(failure, name);
    });
}

// How long a browser that stopped answering is left alone.
constexpr std::chrono::seconds restAfterTimeout{2};
// How long the permission answers of a scan are waited for: this many times
// the probe wait.
constexpr int probeWaits = 15;
constexpr int connectQuestions = 20;
constexpr auto connectedKeyPrefix = "browserConnected.";
constexpr auto everConnectedKey = "browserEverConnected";
constexpr auto closesPrivateWindowsKey = "closesPrivateWindows";
constexpr auto ownID = "com.halvenmoor.app";
// A browser keeps the redirects it was given this long, and they are given
// again well before: the redirects of an app that quit or crashed lapse,
// and a browser whose extension started afresh has them back soon.
constexpr std::chrono::seconds redirectLease{20};
constexpr std::chrono::seconds redirectRenewal{5};
// How long a copy's profile folder may stay not ready (the copy is still
// starting) before it is given up on.
constexpr double copySetUpPatience = 30;

QString connectedKey(const std::string& browser) {
    return QLatin1String(connectedKeyPrefix) + QString::fromStdString(browser);
}

} // namespace

const BrowserAccount* findAccount(const std::vector<BrowserAccount>& accounts, const std::string& browser) {
    const auto found =
        std::ranges::find(accounts, browser, [](const BrowserAccount& a) { return a.browser.id; });
    return found == accounts.end() ? nullptr : &*found;
}

bool hidesOnlyPrivateWindows(const BrowserAccount& account) {
    return std::ranges::all_of(account.copies, [](const BrowserClosingCopy& copy) {
        return copy.lacks == BrowserClosingCopy::Lacks::privateWindows;
    });
}

BrowserBlocker::Services BrowserBlocker::Services::system() {
    Services services;
    auto installed = std::make_shared<XdgInstalledApps>();
    services.workspace =
        makeSystemWorkspace(ProcProcessTable::shared(), installed, std::make_shared<LinuxProcessSignaller>());
    services.discover = [installed] {
        return BrowserDiscovery::installedBrowsers(*installed->index(), ownID);
    };
    // The browsers' companion extensions, through their bridges on
    // browsers.sock.
    services.browsers = BridgeBrowserModel::system(installed);
    // Connecting writes the bridge's host manifest for that browser and shows
    // what the user adds once; the permission question that follows finds
    // the bridge once the extension is added.
    const auto installer = std::make_shared<const NativeHostInstaller>(NativeHostInstaller::installed());
    services.connectAction = ConnectStepsSheet::connectAction(*installer);
    // A copy with a profile folder of its own reads host manifests only from
    // there; one the user connected gets the manifest in that folder.
    services.setUpCopy = [installer](const BrowserInstance& copy) {
        return setUpCopyOf(*installer, copy, ProcessDetails(), *ProcProcessTable::shared());
    };
    services.profileOf = [installer](const BrowserInstance& copy) {
        return profileOfCopy(*installer, copy, ProcessDetails(), *ProcProcessTable::shared());
    };
    return services;
}

// Holds the blocker for the browsers' threads: a browser's word reaches it
// only while it lives, as a call queued on its thread.
struct BrowserBlocker::Relay {
    std::mutex lock;
    BrowserBlocker* blocker = nullptr;

    void tell(const std::string& browser, const std::string& address) {
        std::lock_guard guard(lock);
        if (blocker != nullptr)
            QMetaObject::invokeMethod(
                blocker,
                [target = blocker, browser, address] { target->navigationStarted(browser, address); },
                Qt::QueuedConnection);
    }
};

BrowserBlocker::BrowserBlocker(QObject* parent) : BrowserBlocker(Services{}, parent) {}

BrowserBlocker::BrowserBlocker(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    if (!services_.browsers)
        services_.browsers = std::make_shared<InMemoryBrowserModel>();
    if (!services_.clock)
        services_.clock = std::make_shared<SystemClock>();
    if (!services_.channels)
        services_.channels = std::make_shared<NoChannelLookup>();
    scripts_ = std::make_unique<ScriptThread>(
        *services_.browsers,
        [this](std::function<void()> answer) {
            QMetaObject::invokeMethod(this, std::move(answer), Qt::QueuedConnection);
        },
        services_.clock);
    scripts_->handleScriptError = [this](std::optional<int> error, const std::string& browser) {
        handleScriptError(error, browser);
    };
    relay_ = std::make_shared<Relay>();
    relay_->blocker = this;
}

BrowserBlocker::~BrowserBlocker() {
    {
        std::lock_guard guard(relay_->lock);
        relay_->blocker = nullptr;
    }
    // Waits for the script and the discovery that run; answers still queued
    // die with this object.
    if (discovery_.joinable())
        discovery_.join();
    scripts_.reset();
}

template <class T> void BrowserBlocker::assign(T& field, T value) {
    if (field == value)
        return;
    field = std::move(value);
    emit changed();
}

QSettings& BrowserBlocker::defaults() const {
    return services_.defaults != nullptr ? *services_.defaults : userDefaults();
}

Clock::Monotonic BrowserBlocker::monotonicNow() const {
    return services_.clock->monotonicNow();
}

double BrowserBlocker::uptime() const {
    return std::chrono::duration<double>(monotonicNow().time_since_epoch()).count();
}

std::optional<std::string> BrowserBlocker::profileOfCopy(const NativeHostInstaller& installer,
                                                         const BrowserInstance& copy,
                                                         const ProcessDetails& details,
                                                         const ProcessTable& processes) {
    const auto pid = copy.process.pid;
    NativeHostInstaller::Copy running{pid, details.arguments(pid), details.workingFolder(pid)};
    // What was read must be this very process's, not one that took its pid.
    if (!processes.isRunning(copy.process))
        return std::nullopt;
    const auto folder = installer.profileFolder(copy.browser.id, running);
    if (!folder)
        return std::nullopt;
    return folder->string();
}

BrowserBlocker::CopySetUp BrowserBlocker::setUpCopyOf(const NativeHostInstaller& installer,
                                                      const BrowserInstance& copy,
                                                      const ProcessDetails& details,
                                                      const ProcessTable& processes) {
    using Answer = CopySetUp::Answer;
    using Outcome = NativeHostInstaller::CopyResult::Outcome;
    if (!installer.isConnected(copy.browser.id))
        return {};
    const auto pid = copy.process.pid;
    NativeHostInstaller::Copy running{pid, details.arguments(pid), details.workingFolder(pid)};
    // What was read must be this very process's, not one that took its pid.
    if (!processes.isRunning(copy.process))
        return {};
    const auto result = installer.connectCopy(copy.browser.id, running);
    using Failure = CopySetUp::Failure;
    switch (result.outcome) {
    case Outcome::written:
    case Outcome::defaultFolder:
        return {};
    case Outcome::notYet:
        return {Answer::later, Failure{Failure::Kind::profile, result.folder, {}, Failure::Refusal::notHeld}};
    case Outcome::refused:
    case Outcome::failed:
        break;
    }
    if (result.failure) {
        std::fprintf(stderr, "Halven Moor: %s\n",
                     leftAloneText(*result.failure, copy.browser.name).text().toStdString().c_str());
    }
    return {Answer::failed, result.failure};
}

void BrowserBlocker::readInstances() {
    instances_ = services_.browsers->instances();
    readProfiles();
    setUpCopies();
    markFoldersLeftAlone();
}

void BrowserBlocker::markFoldersLeftAlone() {
    for (auto& copy : instances_) {
        const auto failure = copyFailures_.find({copy.browser.id, copy.process.pid, copy.process.startTime});
        if (failure != copyFailures_.end() && !copy.bridged)
            copy.folderLeftAlone = failure->second;
    }
}

void BrowserBlocker::readProfiles() {
    if (!services_.profileOf)
        return;
    const double now = uptime();
    std::set<CopyKey> live;
    for (auto& copy : instances_) {
        const CopyKey key{copy.browser.id, copy.process.pid, copy.process.startTime};
        live.insert(key);
        if (!copy.profile.empty())
            continue;
        auto known = profiles_.find(key);
        if (known == profiles_.end()) {
            // A copy that is still starting may not hold its folder yet.
            const double first = profilesSeen_.try_emplace(key, now).first->second;
            auto folder = services_.profileOf(copy);
            if (!folder && now - first < copySetUpPatience)
                continue;
            known = profiles_.emplace(key, folder.value_or(std::string())).first;
            profilesSeen_.erase(key);
        }
        copy.profile = known->second;
    }
    std::erase_if(profiles_, [&](const auto& entry) { return !live.contains(entry.first); });
    std::erase_if(profilesSeen_, [&](const auto& entry) { return !live.contains(entry.first); });
}

void BrowserBlocker::setUpCopies() {
    if (!services_.setUpCopy)
        return;
    const double now = uptime();
    std::set<CopyKey> live;
    for (const auto& copy : instances_) {
        const CopyKey key{copy.browser.id, copy.process.pid, copy.process.startTime};
        live.insert(key);
        // A copy that is read needs nothing; one in a sandbox can't be helped.
        if (copy.bridged || copy.sandbox != BrowserSandbox::none || copiesDone_.contains(key))
            continue;
        const double first = copiesSeen_.try_emplace(key, now).first->second;
        const auto setUp = services_.setUpCopy(copy);
        if (setUp.answer == CopySetUp::Answer::later && now - first < copySetUpPatience)
            continue;
        copiesDone_.insert(key);
        copiesSeen_.erase(key);
        if (setUp.answer != CopySetUp::Answer::done && setUp.failure) {
            copyFailures_[key] = *setUp.failure;
            // An installed browser goes by the name the user knows it by.
            const auto known = std::ranges::find(installed_, copy.browser.id, &Browser::id);
            notes_[copy.browser.id] =
                leftAloneText(*setUp.failure, known != installed_.end() ? known->name : copy.browser.name);
            noteOfFolder_.insert(copy.browser.id);
            emit changed();
        } else {
            copyFailures_.erase(key);
        }
    }
    std::erase_if(copiesDone_, [&](const CopyKey& key) { return !live.contains(key); });
    std::erase_if(copiesSeen_, [&](const auto& entry) { return !live.contains(entry.first); });
    std::erase_if(copyFailures_, [&](const auto& entry) { return !live.contains(entry.first); });
    // Why a copy's folder was left alone goes with the last such copy: a
    // browser that quit tells its own story on its row.
    const auto gone = std::erase_if(noteOfFolder_, [&](const std::string& browser) {
        const bool left = std::ranges::none_of(
            copyFailures_, [&](const auto& entry) { return std::get<0>(entry.first) == browser; });
        if (left)
            notes_.erase(browser);
        return left;
    });
    if (gone > 0)
        emit changed();
}

std::map<std::string, QString> BrowserBlocker::notes() const {
    std::map<std::string, QString> worded;
    for (const auto& [browser, note] : notes_) {
        worded.emplace(browser, note.text());
    }
    return worded;
}

bool BrowserBlocker::anyConnected() const {
    return std::ranges::any_of(installed_, [&](const Browser& browser) {
        auto found = access_.find(browser.id);
        return (found != access_.end() && found->second == Access::connected) ||
               readable_.contains(browser.id);
    });
}

int BrowserBlocker::permissionStatus(const std::vector<BrowserInstance>& copies, bool locked) {
    if (copies.empty())
        return notRunning;
    const bool all = std::ranges::all_of(copies, [&](const BrowserInstance& copy) {
        return copy.bridged && copy.sandbox == BrowserSandbox::none &&
               (!locked || copy.privateWindows == true);
    });
    return all ? allowed : refused;
}

void BrowserBlocker::updateLimits() {
    std::vector<Limited> limits;
    auto limitOf = [&](const std::string& id) -> std::optional<Limit> {
        std::optional<Limit> found;
        for (const auto& copy : instances_) {
            if (copy.browser.id != id)
                continue;
            if (copy.sandbox == BrowserSandbox::flatpak)
                return Limit::flatpak;
            if (copy.sandbox == BrowserSandbox::snap)
                return Limit::snap;
            if (locked && BrowserClosing::lacks(copy) == BrowserClosingCopy::Lacks::privateWindows)
                found = Limit::privateWindows;
        }
        return found;
    };
    std::set<std::string> seen;
    for (const auto& browser : installed_) {
        if (seen.insert(browser.id).second)
            if (auto limit = limitOf(browser.id))
                limits.push_back({browser, *limit});
    }
    for (const auto& copy : instances_) {
        if (seen.insert(copy.browser.id).second)
            if (auto limit = limitOf(copy.browser.id))
                limits.push_back({copy.browser, *limit});
    }
    assign(limits_, std::move(limits));

    auto accounts = BrowserAccount::of(instances_);
    for (auto& account : accounts) {
        // An installed browser goes by the name the user knows it by.
        const auto known = std::ranges::find(installed_, account.browser.id, &Browser::id);
        if (known != installed_.end())
            account.browser = *known;
    }
    auto last = lastAccounts_;
    for (const auto& account : accounts_) {
        const bool runs = std::ranges::any_of(
            instances_, [&](const BrowserInstance& copy) { return copy.browser.id == account.browser.id; });
        if (!runs)
            last.insert_or_assign(account.browser.id, account);
    }
    std::erase_if(last, [&](const auto& entry) {
        return std::ranges::any_of(
            instances_, [&](const BrowserInstance& copy) { return copy.browser.id == entry.first; });
    });
    assign(lastAccounts_, std::move(last));
    assign(accounts_, std::move(accounts));
}

bool BrowserBlocker::readWhileLocked(const std::string& browser) const {
    bool runs = false;
    for (const auto& copy : instances_) {
        if (copy.browser.id != browser)
            continue;
        if (!BrowserClosing::isReadWhileLocked(copy))
            return false;
        runs = true;
    }
    return runs;
}

std::optional<Browser> BrowserBlocker::readyForALock() const {
    const auto read =
        std::ranges::find_if(installed_, [&](const Browser& b) { return readWhileLocked(b.id); });
    if (read != installed_.end())
        return *read;
    // One that doesn't run can't be closed, and the open button starts it;
    // but not while one that runs would be closed.
    if (hidesPrivateWindows())
        return std::nullopt;
    const auto resting = std::ranges::find_if(installed_, [&](const Browser& b) {
        const auto access = access_.find(b.id);
        return !running_.contains(b.id) && access != access_.end() && access->second == Access::connected;
    });
    return resting != installed_.end() ? std::optional(*resting) : std::nullopt;
}

bool BrowserBlocker::hidesPrivateWindows() const {
    return std::ranges::any_of(accounts_, [&](const BrowserAccount& account) {
        return std::ranges::any_of(installed_,
                                   [&](const Browser& b) { return b.id == account.browser.id; }) &&
               hidesOnlyPrivateWindows(account);
    });
}

std::optional<QString> BrowserBlocker::warning() const {
    return browserStatusLine(BrowserStatusInputs{
        .checked = checked_,
        .hasSiteRules = hasSiteRules_,
        .anyConnected = anyConnected(),
        .closesUnconnected = closesUnconnected(),
        .blockPageUp = services_.blockPagePort && services_.blockPagePort(),
        .installed = installed_,
        .access = access_,
        .running = running_,
        .limits = limits_,
        .accounts = accounts_,
    });
}

bool BrowserBlocker::closesUnconnected() const {
    return locked && everConnected();
}

void BrowserBlocker::setLocked(bool value) {
    assign(locked, value);
}

bool BrowserBlocker::everConnected() const {
    if (everConnected_)
        return *everConnected_;
    QSettings& settings = defaults();
    bool ever = settings.value(everConnectedKey, false).toBool();
    if (!ever) {
        const QStringList keys = settings.allKeys();
        ever = std::ranges::any_of(keys, [&](const QString& key) {
            return key.startsWith(QLatin1String(connectedKeyPrefix)) && settings.value(key, false).toBool();
        });
        if (ever)
            settings.setValue(everConnectedKey, true);
    }
    everConnected_ = ever;
    return ever;
}

void BrowserBlocker::setSession(std::optional<Session> session) {
    if (session_ == session)
        return;
    session_ = std::move(session);
    policyCurrent_ = false;
    applyPolicy();
    emit sessionChanged();
}

void BrowserBlocker::setBlocks(const BlockRefs& blocks) {
    // Most passes hand over the blocks as they were (a place found, a timed
    // open ticking): the policy of a block of hundreds of thousands of
    // sites costs seconds to work out, comparing them a few milliseconds.
    if (std::ranges::equal(blocks, blocks_,
                           [](const Block& given, const Block& held) { return given == held; }))
        return;
    blocks_.assign(blocks.begin(), blocks.end());
    policyCurrent_ = false;
}

void BrowserBlocker::applyPolicy() {
    if (!policyCurrent_) {
        policy_ = WebBlockPolicy(session_, blocks_);
        hostRedirects_.reset();
        policyCurrent_ = true;
    }
    // A desktop process is never throttled the way the system the policy's
    // activity was made for throttles idle apps, so no activity is held.
    assign(hasSiteRules_, !policy_.isEmpty());
    // Before any tab is sent anywhere under the new policy: a tab sent back
    // to a site that just opened must not meet the old redirects.
    for (const auto& browser : readable_)
        giveRedirects(browser);
}

std::vector<BrowserRedirect> BrowserBlocker::redirects() const {
    std::vector<BrowserRedirect> all;
    // The block page's address with a mark where the host goes; nothing in
    // a block's name turns into the same mark, as the site comes first.
    const std::string mark = "%01";
    if (!hostRedirects_)
        hostRedirects_ = policy_.hostRedirects();
    for (const auto& redirect : *hostRedirects_) {
        const std::string page = blockPageURL(redirect.blockName, "\x01").toStdString();
        const auto at = page.find(mark);
        if (at == std::string::npos)
            return {}; // the block page is down: the tab look sends tabs to a blank page
        all.push_back({redirect.hosts, redirect.except, page.substr(0, at), page.substr(at + mark.size())});
    }
    return all;
}

void BrowserBlocker::giveRedirects(const std::string& browser) {
    auto wanted = redirects();
    const auto now = monotonicNow();
    auto given = given_.find(browser);
    if (given != given_.end() && given->second.redirects == wanted &&
        now - given->second.at < redirectRenewal)
        return;
    given_[browser] = Given{wanted, now};
    scripts_->setRedirects(browser, std::move(wanted), redirectLease, [](bool) {});
}

// ---- Loops -----------------------------------------------------------------

void BrowserBlocker::start() {
    if (started_)
        return;
    started_ = true;
    services_.browsers->setOnActivity(
        [relay = relay_](const std::string& browser, const std::string& address) {
            relay->tell(browser, address);
        });
    scheduleScan();
    scheduleEnforce();
}

void BrowserBlocker::scheduleScan() {
    scan([this] { QTimer::singleShot(services_.scanPause, this, [this] { scheduleScan(); }); });
}

void BrowserBlocker::scheduleEnforce() {
    loopDue_ = true;
    pump();
}

void BrowserBlocker::enforceSoon(const std::string& browser) {
    asked_.insert(browser);
    pump();
}

void BrowserBlocker::navigationStarted(const std::string& browser, const std::string& address) {
    if (!address.empty()) {
        const auto decision = policy_.decide(
            address, [this](const std::string& ref) { return services_.channels->cachedChannel(ref); });
        if (decision && decision->kind() == WebBlockPolicy::Decision::Kind::block)
            reportBlocked(decision->match()->blockName, decision->match()->host, browser);
    }
    enforceSoon(browser);
}

void BrowserBlocker::pump() {
    if (passing_)
        return;
    if (loopDue_) {
        // The loop's pass reads every browser, those that asked among them.
        loopDue_ = false;
        asked_.clear();
        passing_ = true;
        enforce([this] {
            closeUnconnected();
            passing_ = false;
            QTimer::singleShot(services_.enforcePause, this, [this] { scheduleEnforce(); });
            pump();
        });
        return;
    }
    if (asked_.empty())
        return;
    // Everything asked for while the last pass ran: one pass for all of it.
    const std::set<std::string> only = std::move(asked_);
    asked_.clear();
    passing_ = true;
    enforceBrowsers(only, [this] {
        passing_ = false;
        pump();
    });
}

// ---- Scan and permission ----------------------------------------------------------

void BrowserBlocker::scan(std::function<void()> done) {
    const double now = uptime();
    if (now - lastScan_ <= 30 || !services_.discover) {
        scanRunning(std::move(done));
        return;
    }
    lastScan_ = now;
    // Reading the desktop entries takes the disk; the main thread goes on
    // meanwhile. The previous discovery ended long ago: 30 seconds passed.
    if (discovery_.joinable())
        discovery_.join();
    discovery_ = std::thread([this, discover = services_.discover, done = std::move(done)]() mutable {
        auto found = std::make_shared<InstalledBrowsers>(discover());
        QMetaObject::invokeMethod(
            this,
            [this, found, done = std::move(done)]() mutable {
                assign(installed_, std::move(found->installed));
                assign(unsupported_, std::move(found->unsupported));
                scanRunning(std::move(done));
            },
            Qt::QueuedConnection);
    });
}

void BrowserBlocker::scanRunning(std::function<void()> done) {
    std::set<std::string> running;
    readInstances();
    std::set<std::string> ids;
    for (const auto& instance : instances_)
        ids.insert(instance.browser.id);
    updateLimits();
    for (const auto& browser : installed_)
        if (ids.contains(browser.id))
            running.insert(browser.id);
    assign(running_, std::move(running));
    bool seeded = false;
    for (const auto& browser : installed_) {
        if (access_.contains(browser.id))
            continue;
        access_[browser.id] = defaults().value(connectedKey(browser.id), false).toBool()
                                  ? Access::connected
                                  : Access::needsPermission;
        seeded = true;
    }
    if (seeded)
        emit changed();
    for (const auto& id : running_) {
        if (asking_.insert(id).second)
            probe(id);
    }
    awaitProbes(probeWaits, [this, done = std::move(done)] {
        assign(checked_, true);
        if (done)
            done();
    });
}

void BrowserBlocker::probe(const std::string& browser) {
    scripts_->instances(browser, [this, browser](std::vector<BrowserInstance> copies) {
        asking_.erase(browser);
        if (std::ranges::any_of(copies, &BrowserInstance::bridged)) {
            readable_.insert(browser);
            // A copy that can be read was connected by the user, though
            // another copy of it isn't.
            if (!everConnected()) {
                everConnected_ = true;
                defaults().setValue(everConnectedKey, true);
            }
        } else {
            readable_.erase(browser);
        }
        if (setConnected(permissionStatus(copies, locked), browser))
            probed_.insert(browser);
    });
}

void BrowserBlocker::awaitProbes(int attemptsLeft, std::function<void()> done) {
    const bool waiting =
        std::ranges::any_of(running_, [&](const std::string& id) { return asking_.contains(id); });
    if (!waiting || attemptsLeft == 0) {
        done();
        return;
    }
    QTimer::singleShot(services_.probeWait, this, [this, attemptsLeft, done = std::move(done)]() mutable {
        awaitProbes(attemptsLeft - 1, std::move(done));
    });
}

bool BrowserBlocker::setConnected(int status, const std::string& browser) {
    Access access;
    switch (status) {
    case allowed:
        access = Access::connected;
        break;
    case notAskedYet:
        access = Access::needsPermission;
        break;
    case refused:
        access = Access::denied;
        break;
    default:
        return false;
    }
    // Every scan confirms the answer of each running browser; only a change
    // redraws the views or saves the defaults.
    const auto known = access_.find(browser);
    bool differs = known == access_.end() || known->second != access;
    access_[browser] = access;
    if (status == allowed)
        differs = notes_.erase(browser) > 0 || differs;
    if (differs)
        emit changed();
    const QString key = connectedKey(browser);
    const QVariant stored = defaults().value(key);
    if (!stored.isValid() || stored.toBool() != (status == allowed))
        defaults().setValue(key, status == allowed);
    if (status == allowed && !everConnected()) {
        everConnected_ = true;
        defaults().setValue(everConnectedKey, true);
    }
    return true;
}

void BrowserBlocker::connectBrowser(const Browser& browser) {
    if (connecting_ || !services_.connectAction)
        return;
    assign(connecting_, std::optional<std::string>(browser.id));
    if (notes_.erase(browser.id) > 0)
        emit changed();
    services_.connectAction(browser, [this, browser] { askToConnect(browser, 0); });
    // The action has set up the browser's own folder before it showed its
    // steps; every copy of it running now is set up anew, so one with a
    // profile folder of its own reaches the app once its extension is added.
    std::erase_if(copiesDone_, [&](const CopyKey& key) { return std::get<0>(key) == browser.id; });
    std::erase_if(copiesSeen_, [&](const auto& entry) { return std::get<0>(entry.first) == browser.id; });
    std::erase_if(copyFailures_, [&](const auto& entry) { return std::get<0>(entry.first) == browser.id; });
    readInstances();
}

void BrowserBlocker::fixBrowser(const Browser& browser) {
    using Fix = BrowserAccount::Fix;
    const BrowserAccount* account = findAccount(accounts_, browser.id);
    const Fix fix = account != nullptr ? account->fix() : Fix::connect;
    switch (fix) {
    case Fix::connect:
        connectBrowser(browser);
        return;
    case Fix::retryFolder:
        // The user put the folder right: its copies are set up anew.
        std::erase_if(copiesDone_, [&](const CopyKey& key) { return std::get<0>(key) == browser.id; });
        std::erase_if(copiesSeen_, [&](const auto& entry) { return std::get<0>(entry.first) == browser.id; });
        std::erase_if(copyFailures_,
                      [&](const auto& entry) { return std::get<0>(entry.first) == browser.id; });
        if (notes_.erase(browser.id) > 0)
            emit changed();
        readInstances();
        updateLimits();
        return;
    case Fix::allowPrivateWindows:
        // Each copy that hides them shows where they are allowed; while that
        // page is open its countdown waits.
        for (const auto& copy : instances_) {
            if (copy.browser.id == browser.id && copy.bridged && copy.privateWindows != true)
                scripts_->showExtensionDetails(browser.id, copy.process, [](bool) {});
        }
        return;
    case Fix::none:
        return;
    }
}

bool BrowserBlocker::openInReadCopy(const std::string& browser, const std::string& address) {
    readInstances();
    // A copy a lock leaves open comes first.
    auto read = std::ranges::find_if(instances_, [&](const BrowserInstance& copy) {
        return copy.browser.id == browser && BrowserClosing::isReadWhileLocked(copy);
    });
    if (read == instances_.end())
        read = std::ranges::find_if(instances_, [&](const BrowserInstance& copy) {
            return copy.browser.id == browser && copy.bridged && copy.sandbox == BrowserSandbox::none;
        });
    if (read == instances_.end())
        return false;
    scripts_->openTab(browser, read->process, address, [](bool) {});
    return true;
}

void BrowserBlocker::askToConnect(const Browser& browser, int attempt) {
    scripts_->instances(browser.id, [this, browser, attempt](std::vector<BrowserInstance> copies) {
        const int status = permissionStatus(copies, locked);
        const QString name = QString::fromStdString(browser.name);
        if (status == notRunning) {
            if (attempt + 1 == connectQuestions) {
                // Nothing to connect to: the user starts it first.
                notes_[browser.id] =
                    LocalizedText::lookedUp(QStringLiteral("Start %@, then connect it again."), {name});
                noteOfFolder_.erase(browser.id);
                emit changed();
                finishConnect(browser.id);
                return;
            }
            QTimer::singleShot(services_.connectRetry, this,
                               [this, browser, attempt] { askToConnect(browser, attempt + 1); });
            return;
        }
        setConnected(status, browser.id);
        const auto failure = std::ranges::find_if(
            copyFailures_, [&](const auto& entry) { return std::get<0>(entry.first) == browser.id; });
        if (status == refused && failure != copyFailures_.end()) {
            // A copy left alone stays refused whatever the user adds: why
            // says what helps.
            notes_[browser.id] = leftAloneText(failure->second, browser.name);
            noteOfFolder_.insert(browser.id);
            emit changed();
        } else if (status == refused) {
            notes_[browser.id] = LocalizedText::lookedUp(
                QStringLiteral("In System Settings, turn on %@ under Halven Moor, then come back."), {name});
            noteOfFolder_.erase(browser.id);
            emit changed();
        } else if (status != allowed) {
            notes_[browser.id] =
                LocalizedText::lookedUp(QStringLiteral("%@ didn't answer. Try again."), {name});
            noteOfFolder_.erase(browser.id);
            emit changed();
        }
        finishConnect(browser.id);
    });
}

void BrowserBlocker::finishConnect(const std::string&) {
    assign(connecting_, std::optional<std::string>());
}

void BrowserBlocker::handleScriptError(std::optional<int> error, const std::string& browser) {
    if (error == ScriptError::timedOut) {
        restUntil_[browser] = monotonicNow() + restAfterTimeout;
    } else if (error == ScriptError::notAllowed) {
        readable_.erase(browser); // no copy of it has a bridge
        setConnected(refused, browser);
    }
}

bool BrowserBlocker::isResting(const std::string& browser) const {
    auto found = restUntil_.find(browser);
    return found != restUntil_.end() && monotonicNow() < found->second;
}

// ---- Enforce pass -------------------------------------------------------------------

void BrowserBlocker::enforce(std::function<void()> done) {
    enforceBrowsers({}, std::move(done));
}

void BrowserBlocker::enforceBrowsers(const std::set<std::string>& only, std::function<void()> done) {
    if (!done)
        done = [] {};
    if (policy_.isEmpty()) {
        done();
        return;
    }
    auto browsers = std::make_shared<std::vector<Browser>>(installed_);
    if (only.empty()) {
        // The closing pass that follows goes by this same look.
        readInstances();
        instancesFresh_ = true;
        auto running = std::make_shared<std::set<std::string>>();
        for (const auto& instance : instances_)
            running->insert(instance.browser.id);
        enforceBrowser(browsers, std::move(running), 0, std::move(done));
        return;
    }
    // A browser that just spoke runs: no need to look through the processes.
    std::erase_if(*browsers, [&](const Browser& browser) { return !only.contains(browser.id); });
    enforceBrowser(browsers, std::make_shared<const std::set<std::string>>(only), 0, std::move(done));
}

void BrowserBlocker::enforceBrowser(std::shared_ptr<const std::vector<Browser>> browsers,
                                    std::shared_ptr<const std::set<std::string>> running, std::size_t index,
                                    std::function<void()> done) {
    if (index >= browsers->size()) {
        done();
        return;
    }
    const std::string id = (*browsers)[index].id;
    auto next = [this, browsers, running, index, done] {
        enforceBrowser(browsers, running, index + 1, done);
    };
    // Every copy of the browser that can be read is read, whether or not
    // another copy of it can.
    if (!readable_.contains(id) || isResting(id) || !running->contains(id)) {
        next();
        return;
    }
    giveRedirects(id);
    auto read = [this, id, next] {
        scripts_->readTabs(id, [this, id, next](std::optional<Tabs> tabs) {
            if (!tabs) {
                next();
                return;
            }
            enforceTabs(id, std::make_shared<const Tabs>(std::move(*tabs)), 0, 0, next);
        });
    };
    const auto adult = policy_.adultBlockName();
    if (adult && defaults().value(closesPrivateWindowsKey, false).toBool()) {
        scripts_->closePrivateWindows(id, [this, id, adult, read](int closed) {
            if (closed > 0)
                reportBlocked(*adult, std::string(WebBlockPolicy::privateWindowLabel), id);
            read();
        });
        return;
    }
    read();
}

void BrowserBlocker::enforceTabs(const std::string& browser, std::shared_ptr<const Tabs> tabs,
                                 std::size_t window, std::size_t tab, std::function<void()> next) {
    while (window < tabs->size()) {
        if (tab >= (*tabs)[window].size()) {
            ++window;
            tab = 0;
            continue;
        }
        if (isResting(browser)) {
            next();
            return;
        }
        const std::string& url = (*tabs)[window][tab];
        auto decision = policy_.decide(
            url, [this](const std::string& ref) { return services_.channels->cachedChannel(ref); });
        auto advance = [this, browser, tabs, window, tab, next] {
            enforceTabs(browser, tabs, window, tab + 1, next);
        };
        const int w = static_cast<int>(window) + 1;
        const int t = static_cast<int>(tab) + 1;
        if (decision && decision->kind() == WebBlockPolicy::Decision::Kind::block) {
            const WebBlockPolicy::Match match = *decision->match();
            const std::string page = blockPageURL(match.blockName, match.host).toStdString();
            scripts_->redirectTab(browser, w, t, url, page, [this, browser, match, advance] {
                reportBlocked(match.blockName, match.host, browser);
                advance();
            });
            return;
        }
        if (decision && decision->kind() == WebBlockPolicy::Decision::Kind::rewrite) {
            const std::string target = decision->text();
            const std::string key = browser + "/" + std::to_string(window) + "/" + std::to_string(tab);
            switch (rewrites_.allow(key, target, monotonicNow())) {
            case RewriteGuard::Answer::skip:
                break;
            case RewriteGuard::Answer::rewrite:
                scripts_->redirectTab(browser, w, t, url, target, advance);
                return;
            case RewriteGuard::Answer::giveUp: {
                const QString host = QUrl(QString::fromStdString(target), QUrl::StrictMode).host();
                const std::string site = host.isEmpty() ? "search" : host.toStdString();
                const std::string blockName = localized(QStringLiteral("SafeSearch")).toStdString();
                scripts_->redirectTab(browser, w, t, url, blockPageURL(blockName, site).toStdString(),
                                      advance);
                return;
            }
            }
        }
        ++tab;
    }
    next();
}

QString BrowserBlocker::blockPageURL(const std::string& blockName, const std::string& site) const {
    const auto port = services_.blockPagePort ? services_.blockPagePort() : std::nullopt;
    if (!port || *port <= 0 || *port > 65535)
        return QStringLiteral("about:blank");
    auto item = [](const char* name, const QString& value) {
        return QLatin1String(name) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    QString url = QStringLiteral("http://127.0.0.1:%1/?").arg(*port);
    url += item("site", blockedItemDisplayName(QString::fromStdString(site)));
    url += QLatin1Char('&') + item("block", QString::fromStdString(blockName));
    if (opensLeft) {
        if (auto opens = opensLeft(blockName))
            url += QLatin1Char('&') + item("opens", QString::number(*opens));
    }
    return url;
}

void BrowserBlocker::reportBlocked(const std::string& blockName, const std::string& site,
                                   const std::string& browser) {
    if (!reports_.shouldReport(site, monotonicNow()))
        return;
    if (onBlocked)
        onBlocked(BlockedEvent{BlockedEvent::Kind::host, site, services_.clock->now(), browser});
    if (onBlockedBy)
        onBlockedBy(blockName);
}

// ---- Closing unconnected browsers ----------------------------------------------------------

void BrowserBlocker::closeUnconnected() {
    if (!instancesFresh_)
        readInstances();
    instancesFresh_ = false;
    updateLimits();
    BrowserClosing::Inputs inputs;
    inputs.checked = checked_;
    inputs.locked = locked;
    inputs.everConnected = checked_ && everConnected();
    inputs.installed = installed_;
    inputs.unsupported = unsupported_;
    for (const auto& [id, access] : access_)
        if (access == Access::connected)
            inputs.connected.insert(id);
    inputs.probed = probed_;
    inputs.connecting = connecting_;
    inputs.instances = instances_;
    class NoApps final : public Workspace {
      public:
        std::vector<WorkspaceApp> runningApps() override { return {}; }
        bool terminate(const WorkspaceApp&) override { return false; }
        bool forceTerminate(const WorkspaceApp&) override { return false; }
    } none;
    Workspace& workspace = services_.workspace ? *services_.workspace : none;
    auto countdowns = closer_.pass(inputs, workspace, uptime());
    if (!countdowns)
        return;
    for (const auto& countdown : *countdowns) {
        const bool known = std::ranges::any_of(
            closing_, [&](const Closing& c) { return c.browser.id == countdown.browser.id; });
        if (!known && onClosing)
            onClosing(countdown);
    }
    assign(closing_, std::move(*countdowns));
}

} // namespace halvenmoor
