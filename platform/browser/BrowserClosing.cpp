#include "platform/browser/BrowserClosing.h"

#include <algorithm>

namespace halvenmoor {

std::optional<BrowserClosingCopy::Lacks> BrowserClosing::lacks(const BrowserInstance& copy) {
    using Lacks = BrowserClosingCopy::Lacks;
    if (copy.sandbox != BrowserSandbox::none)
        return Lacks::sandbox;
    if (!copy.bridged)
        return copy.folderLeftAlone ? Lacks::folder : Lacks::extension;
    if (copy.privateWindows != true)
        return Lacks::privateWindows;
    return std::nullopt;
}

std::optional<BrowserClosingCopy> BrowserClosingCopy::of(const BrowserInstance& copy) {
    const auto lacks = BrowserClosing::lacks(copy);
    if (!lacks)
        return std::nullopt;
    BrowserClosingCopy account{copy.profile, *lacks};
    if (*lacks == Lacks::folder)
        account.leftAlone = copy.folderLeftAlone;
    return account;
}

BrowserAccount::Fix BrowserAccount::fix() const {
    using Lacks = BrowserClosingCopy::Lacks;
    auto any = [&](Lacks lacks) {
        return std::ranges::any_of(copies,
                                   [&](const BrowserClosingCopy& copy) { return copy.lacks == lacks; });
    };
    if (any(Lacks::folder))
        return Fix::retryFolder;
    if (any(Lacks::extension))
        return Fix::connect;
    if (any(Lacks::privateWindows))
        return Fix::allowPrivateWindows;
    return copies.empty() ? Fix::connect : Fix::none;
}

bool BrowserAccount::namesCopies() const {
    return runningCopies > 1 &&
           std::ranges::none_of(copies, [](const BrowserClosingCopy& copy) { return copy.profile.empty(); });
}

std::vector<BrowserAccount> BrowserAccount::of(const std::vector<BrowserInstance>& instances) {
    std::vector<BrowserAccount> accounts;
    for (const auto& copy : instances) {
        auto account = std::ranges::find(accounts, copy.browser.id,
                                         [](const BrowserAccount& a) { return a.browser.id; });
        if (account == accounts.end())
            account = accounts.insert(accounts.end(), BrowserAccount{copy.browser});
        ++account->runningCopies;
        if (auto unread = BrowserClosingCopy::of(copy))
            account->copies.push_back(std::move(*unread));
    }
    std::erase_if(accounts, [](const BrowserAccount& account) { return account.copies.empty(); });
    return accounts;
}

bool BrowserClosing::isReadWhileLocked(const BrowserInstance& copy) {
    return !lacks(copy);
}

bool BrowserClosing::isSwitchingPermission(const BrowserInstance& copy) {
    return copy.bridged && copy.sandbox == BrowserSandbox::none && copy.privateWindows == false &&
           copy.permissionPage;
}

bool BrowserClosing::allSwitching(const std::vector<const BrowserInstance*>& copies, double now) const {
    return !copies.empty() && std::ranges::all_of(copies, [&](const BrowserInstance* copy) {
        if (isSwitchingPermission(*copy))
            return true;
        const auto seen = switching_.find({copy->browser.id, copy->process.pid, copy->process.startTime});
        return !copy->bridged && seen != switching_.end() && now - seen->second <= reloadGrace;
    });
}

void BrowserClosing::hold(const std::string& id, double seconds) {
    if (!grace_.deadlines.contains(id))
        return;
    double& spent = held_[id];
    const double granted = std::min(seconds, std::max(0.0, holdLimit - spent));
    if (granted > 0) {
        grace_.pause(id, granted);
        spent += granted;
    }
}

std::optional<std::vector<BrowserClosingCountdown>> BrowserClosing::pass(const Inputs& inputs,
                                                                         Workspace& workspace, double now) {
    const double previous = lastGrace_;
    lastGrace_ = now;
    if (!inputs.checked)
        return std::nullopt;

    auto isInstalled = [&](const std::string& id) {
        return std::ranges::any_of(inputs.installed, [&](const Browser& b) { return b.id == id; });
    };
    std::vector<Browser> candidates;
    for (const auto* list : {&inputs.installed, &inputs.unsupported}) {
        candidates.insert(candidates.end(), list->begin(), list->end());
    }
    for (const auto& table : {BrowserDiscovery::knownBrowsers(), BrowserDiscovery::unreadableBrowsers()}) {
        candidates.insert(candidates.end(), table.begin(), table.end());
    }
    // A browser known only by what it runs (a copied folder, an AppImage).
    for (const auto& copy : inputs.instances) {
        candidates.push_back(copy.browser);
    }
    std::set<std::string> seen;
    std::erase_if(candidates, [&](const Browser& b) {
        return inputs.connected.contains(b.id) || !seen.insert(b.id).second;
    });

    const bool active = inputs.locked && inputs.everConnected;
    // The open candidates and, for each, its copies that can't be read.
    std::map<std::string, std::vector<const BrowserInstance*>> open;
    if (active) {
        for (const auto& candidate : candidates) {
            if (isInstalled(candidate.id) && !inputs.probed.contains(candidate.id))
                continue;
            for (const auto& copy : inputs.instances) {
                if (copy.browser.id == candidate.id && !isReadWhileLocked(copy))
                    open[candidate.id].push_back(&copy);
            }
        }
    }

    // The countdowns wait while the user makes a browser readable, within
    // the bound: an app left connecting, or a details page left open, never
    // keeps a browser from being closed.
    const double since = previous > 0 ? now - previous : 0;
    if (!active) {
        held_.clear();
        switching_.clear();
    }
    for (const auto& [id, copies] : open) {
        if (id == inputs.connecting || allSwitching(copies, now))
            hold(id, since);
    }
    for (const auto& copy : inputs.instances) {
        if (isSwitchingPermission(copy))
            switching_[{copy.browser.id, copy.process.pid, copy.process.startTime}] = now;
    }
    std::erase_if(switching_, [&](const auto& entry) { return now - entry.second > reloadGrace; });

    std::set<std::string> openIDs;
    for (const auto& [id, copies] : open)
        openIDs.insert(id);
    const std::set<std::string> due = grace_.update(openIDs, inputs.connected, active, now);
    auto quit = [&](const std::string& id, bool force) {
        for (const auto* copy : open[id]) {
            WorkspaceApp app;
            app.bundleID = id;
            app.name = copy->browser.name;
            app.process.pid = copy->process.pid;
            app.process.startTime = copy->process.startTime;
            if (force)
                workspace.forceTerminate(app);
            else
                workspace.terminate(app);
        }
    };
    for (const auto& id : due) {
        if (!open.contains(id))
            continue;
        auto asked = closeAsked_.find(id);
        if (asked != closeAsked_.end()) {
            if (now - asked->second > forceAfter)
                quit(id, true);
        } else {
            closeAsked_[id] = now;
            quit(id, false);
        }
    }
    std::erase_if(closeAsked_, [&](const auto& entry) { return !open.contains(entry.first); });

    std::vector<BrowserClosingCountdown> countdowns;
    for (const auto& candidate : candidates) {
        if (!open.contains(candidate.id))
            continue;
        // Connecting helps only a copy that isn't shut in a sandbox.
        const bool sandboxed = std::ranges::all_of(open[candidate.id], [](const BrowserInstance* copy) {
            return copy->sandbox != BrowserSandbox::none;
        });
        auto seconds = grace_.secondsLeft(candidate.id, now);
        if (!seconds)
            continue;
        BrowserClosingCountdown countdown{candidate, *seconds, isInstalled(candidate.id) && !sandboxed};
        for (const auto* copy : open[candidate.id])
            countdown.copies.push_back(
                BrowserClosingCopy::of(*copy).value_or(BrowserClosingCopy{copy->profile}));
        countdown.runningCopies = static_cast<std::size_t>(std::ranges::count_if(
            inputs.instances, [&](const BrowserInstance& copy) { return copy.browser.id == candidate.id; }));
        countdowns.push_back(std::move(countdown));
    }
    return countdowns;
}

} // namespace halvenmoor
