#include "platform/browser/BrowserClosing.h"

#include <algorithm>

namespace halvenmoor {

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
    std::set<std::string> seen;
    std::erase_if(candidates, [&](const Browser& b) {
        return inputs.connected.contains(b.id) || !seen.insert(b.id).second;
    });

    const bool active = inputs.locked && inputs.everConnected;
    // The open candidates and, for each, the app kept for it: its process
    // that started first, which is the browser's own and not one of its helpers.
    std::map<std::string, WorkspaceApp> open;
    if (active) {
        const auto apps = workspace.runningApps();
        for (const auto& candidate : candidates) {
            if (isInstalled(candidate.id) && !inputs.probed.contains(candidate.id))
                continue;
            const WorkspaceApp* kept = nullptr;
            for (const auto& app : apps) {
                if (app.bundleID == candidate.id && app.regular &&
                    (kept == nullptr || app.process.startTime < kept->process.startTime))
                    kept = &app;
            }
            if (kept != nullptr)
                open.emplace(candidate.id, *kept);
        }
    }

    if (inputs.connecting)
        grace_.pause(*inputs.connecting, previous > 0 ? now - previous : 0);

    std::set<std::string> openIDs;
    for (const auto& [id, app] : open)
        openIDs.insert(id);
    const std::set<std::string> due = grace_.update(openIDs, inputs.connected, active, now);
    for (const auto& id : due) {
        auto app = open.find(id);
        if (app == open.end())
            continue;
        auto asked = closeAsked_.find(id);
        if (asked != closeAsked_.end()) {
            if (now - asked->second > forceAfter)
                workspace.forceTerminate(app->second);
        } else {
            closeAsked_[id] = now;
            workspace.terminate(app->second);
        }
    }
    std::erase_if(closeAsked_, [&](const auto& entry) { return !open.contains(entry.first); });

    std::vector<BrowserClosingCountdown> countdowns;
    for (const auto& candidate : candidates) {
        if (!open.contains(candidate.id))
            continue;
        if (auto seconds = grace_.secondsLeft(candidate.id, now))
            countdowns.push_back({candidate, *seconds, isInstalled(candidate.id)});
    }
    return countdowns;
}

} // namespace halvenmoor
