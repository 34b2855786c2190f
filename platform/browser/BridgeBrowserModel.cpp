#include "platform/browser/BridgeBrowserModel.h"

#include <algorithm>
#include <cstdio>

#include "HalvenmoorCore/support/Resources.h"
#include "platform/ProcProcessTable.h"

namespace halvenmoor {

namespace {

// A window id given out is the bridge's number in the high half and the
// browser's own id in the low one, so the windows of two copies of one
// browser never share an id.
constexpr int windowBits = 32;
constexpr std::int64_t windowMask = (std::int64_t{1} << windowBits) - 1;

[[noreturn]] void unreadable(const std::string& appID) {
    throw BrowserModelError(BrowserFailure::failed, appID + " sent an answer that can't be read.");
}

} // namespace

BridgeBrowserModel::BridgeBrowserModel(std::shared_ptr<BrowserBridgeServer> server,
                                       std::shared_ptr<const RunningBrowsers> running)
    : server_(std::move(server)), running_(std::move(running)) {}

std::shared_ptr<BridgeBrowserModel> BridgeBrowserModel::system(std::shared_ptr<InstalledApps> apps) {
    auto processes = ProcProcessTable::shared();
    std::shared_ptr<const RunningBrowsers> running = RunningBrowsers::system(std::move(apps));
    // The bridge the connect action names in the browsers' host manifests.
    auto program = executablePath().parent_path() / "halvenmoor-bridge";
    auto server = std::make_shared<BrowserBridgeServer>(
        BrowserBridgeServer::defaultPath(),
        [processes, running, program](pid_t peer) { return identify(peer, program, *processes, *running); });
    auto model = std::make_shared<BridgeBrowserModel>(server, running);
    try {
        server->start();
    } catch (const PrivateSocketError& failure) {
        std::fprintf(stderr, "Halven Moor: browsers can't connect: %s\n", failure.what());
    }
    return model;
}

std::optional<BridgePeer> BridgeBrowserModel::identify(pid_t peer, const std::filesystem::path& bridgeProgram,
                                                       const ProcessTable& processes,
                                                       const RunningBrowsers& running,
                                                       const ProcessDetails& details) {
    const auto process = processes.lookup(peer);
    std::error_code error;
    if (!process || bridgeProgram.empty() ||
        std::filesystem::path(process->executable) !=
            std::filesystem::weakly_canonical(bridgeProgram, error)) {
        return std::nullopt;
    }
    const auto parent = details.parent(peer);
    if (!parent) {
        return std::nullopt;
    }
    // Browsers start their native-messaging hosts from their main process.
    const auto browser = running.owning(*parent);
    if (!browser || browser->process.pid != *parent || browser->process.uid != process->uid) {
        return std::nullopt;
    }
    return BridgePeer{browser->browser.id, browser->process.identity()};
}

std::vector<BrowserBridgeServer::Bridge> BridgeBrowserModel::bridgesOf(const std::string& appID) const {
    std::vector<BrowserBridgeServer::Bridge> newest;
    for (const auto& bridge : server_->bridges()) {
        if (bridge.peer.appID != appID) {
            continue;
        }
        auto same = std::ranges::find(newest, bridge.peer, &BrowserBridgeServer::Bridge::peer);
        if (same != newest.end()) {
            *same = bridge; // oldest first: the later one is newer
        } else {
            newest.push_back(bridge);
        }
    }
    return newest;
}

bool BridgeBrowserModel::isRunning(const std::string& appID) {
    // A connected bridge was started by the running browser.
    if (server_->isConnected(appID)) {
        return true;
    }
    const auto running = running_->list();
    return std::ranges::any_of(running,
                               [&](const RunningBrowser& browser) { return browser.browser.id == appID; });
}

bool BridgeBrowserModel::isConnected(const std::string& appID) {
    return server_->isConnected(appID);
}

std::vector<BrowserInstance> BridgeBrowserModel::instances() {
    const auto bridges = server_->bridges();
    std::vector<BrowserInstance> all;
    auto bridged = [&](BrowserInstance& instance) {
        // The newest bridge speaks for it; bridges are oldest first.
        for (const auto& bridge : bridges) {
            if (bridge.peer.appID == instance.browser.id && bridge.peer.browser == instance.process) {
                instance.bridged = true;
                instance.privateWindows = bridge.privateWindows;
                instance.permissionPage = bridge.permissionPage;
            }
        }
    };
    for (const auto& running : running_->list()) {
        BrowserInstance instance{
            running.browser, running.process.identity(), running.sandbox, false, std::nullopt, false};
        bridged(instance);
        all.push_back(std::move(instance));
    }
    // A bridge whose browser the listing missed (it started a moment ago).
    for (const auto& bridge : bridges) {
        const bool listed = std::ranges::any_of(all, [&](const BrowserInstance& instance) {
            return instance.browser.id == bridge.peer.appID && instance.process == bridge.peer.browser;
        });
        if (!listed) {
            BrowserInstance instance{{bridge.peer.appID, bridge.peer.appID},
                                     bridge.peer.browser,
                                     BrowserSandbox::none,
                                     false,
                                     {},
                                     false};
            bridged(instance);
            all.push_back(std::move(instance));
        }
    }
    return all;
}

void BridgeBrowserModel::setOnActivity(Activity onActivity) {
    server_->setActivity(std::move(onActivity));
}

Json BridgeBrowserModel::call(std::uint64_t bridge, Json request, std::vector<Json>* parts) {
    std::vector<Json> reply = server_->call(bridge, std::move(request));
    Json last = std::move(reply.back());
    reply.pop_back();
    const auto error = last.find("error");
    if (error != last.end()) {
        const auto message = last.find("message");
        std::string text = message != last.end() && message->is_string() ? message->get<std::string>()
                                                                         : "The browser could not do it.";
        if (error->is_string() && error->get<std::string>() == "noSuchObject") {
            throw BrowserModelError(BrowserFailure::noSuchObject, text);
        }
        throw BrowserModelError(BrowserFailure::failed, text);
    }
    if (parts != nullptr) {
        *parts = std::move(reply);
    }
    return last;
}

std::vector<BrowserWindow> BridgeBrowserModel::windows(const std::string& appID) {
    const auto bridges = bridgesOf(appID);
    if (bridges.empty()) {
        throw BrowserModelError(BrowserFailure::notConnected, appID + " has no bridge connected.");
    }
    std::vector<BrowserWindow> windows;
    std::optional<BrowserModelError> gone;
    bool answered = false;
    for (const auto& bridge : bridges) {
        std::vector<Json> parts;
        Json last;
        try {
            last = call(bridge.serial, Json{{"call", "windows"}}, &parts);
        } catch (const BrowserModelError& error) {
            // A copy whose bridge went away meanwhile is one fewer to read.
            if (error.failure() != BrowserFailure::notConnected) {
                throw;
            }
            gone = error;
            continue;
        }
        answered = true;
        const auto count = last.find("windowCount");
        if (count == last.end() || !count->is_number_unsigned()) {
            unreadable(appID);
        }
        const std::size_t first = windows.size();
        for (const auto& part : parts) {
            const auto window = part.find("window");
            if (window == part.end() || !window->is_object()) {
                unreadable(appID);
            }
            const auto id = window->find("id");
            const auto incognito = window->find("incognito");
            const auto tabs = window->find("tabs");
            if (id == window->end() || !id->is_number_integer() || id->get<std::int64_t>() < 0 ||
                id->get<std::int64_t>() > windowMask || incognito == window->end() ||
                !incognito->is_boolean() || tabs == window->end() || !tabs->is_array()) {
                unreadable(appID);
            }
            const std::int64_t windowID =
                static_cast<std::int64_t>(bridge.serial << windowBits) | id->get<std::int64_t>();
            // A window with many tabs comes in several messages in a row.
            if (windows.size() == first || windows.back().id != windowID) {
                BrowserWindow read;
                read.id = windowID;
                read.incognito = incognito->get<bool>();
                read.mode = read.incognito ? "incognito" : "normal";
                windows.push_back(std::move(read));
            }
            for (const auto& tab : *tabs) {
                // A tab whose address can't be read still keeps its place.
                windows.back().tabURLs.push_back(tab.is_string() ? tab.get<std::string>() : std::string());
            }
        }
        if (windows.size() - first != count->get<std::size_t>()) {
            unreadable(appID);
        }
    }
    if (!answered && gone) {
        throw *gone;
    }
    return windows;
}

std::pair<std::uint64_t, std::int64_t> BridgeBrowserModel::windowOf(const std::string& appID,
                                                                    std::int64_t windowID) const {
    const auto serial = static_cast<std::uint64_t>(windowID) >> windowBits;
    const auto bridges = server_->bridges();
    const bool known = std::ranges::any_of(bridges, [&](const BrowserBridgeServer::Bridge& bridge) {
        return bridge.serial == serial && bridge.peer.appID == appID;
    });
    if (windowID < 0 || !known) {
        throw BrowserModelError(BrowserFailure::noSuchObject, "No window of " + appID + " has that id.");
    }
    return {serial, windowID & windowMask};
}

bool BridgeBrowserModel::setTabURL(const std::string& appID, std::int64_t windowID, int tabIndex,
                                   const std::string& expectedURL, const std::string& newURL) {
    const auto [bridge, window] = windowOf(appID, windowID);
    const Json reply = call(bridge, Json{{"call", "setTabURL"},
                                         {"window", window},
                                         {"tab", tabIndex},
                                         {"expected", expectedURL},
                                         {"url", newURL}});
    const auto done = reply.find("done");
    if (done == reply.end() || !done->is_boolean()) {
        unreadable(appID);
    }
    return done->get<bool>();
}

void BridgeBrowserModel::closeWindow(const std::string& appID, std::int64_t windowID) {
    const auto [bridge, window] = windowOf(appID, windowID);
    (void)call(bridge, Json{{"call", "closeWindow"}, {"window", window}});
}

std::uint64_t BridgeBrowserModel::bridgeOf(const std::string& appID, const ProcessIdentity& copy) const {
    for (const auto& bridge : bridgesOf(appID)) {
        if (bridge.peer.browser == copy) {
            return bridge.serial;
        }
    }
    throw BrowserModelError(BrowserFailure::notConnected, appID + " has no bridge connected in that copy.");
}

void BridgeBrowserModel::ask(const std::string& appID, const ProcessIdentity& copy, Json request) {
    const Json reply = call(bridgeOf(appID, copy), std::move(request));
    const auto done = reply.find("done");
    if (done == reply.end() || *done != true) {
        unreadable(appID);
    }
}

void BridgeBrowserModel::openTab(const std::string& appID, const ProcessIdentity& copy,
                                 const std::string& address) {
    ask(appID, copy, Json{{"call", "openTab"}, {"url", address}});
}

void BridgeBrowserModel::showExtensionDetails(const std::string& appID, const ProcessIdentity& copy) {
    ask(appID, copy, Json{{"call", "showDetails"}});
}

void BridgeBrowserModel::setRedirects(const std::string& appID, const std::vector<BrowserRedirect>& redirects,
                                      std::chrono::seconds lease) {
    const auto bridges = bridgesOf(appID);
    if (bridges.empty()) {
        throw BrowserModelError(BrowserFailure::notConnected, appID + " has no bridge connected.");
    }
    Json rules = Json::array();
    for (const auto& redirect : redirects) {
        rules.push_back(Json{{"hosts", redirect.hosts},
                             {"except", redirect.except},
                             {"pageBefore", redirect.pageBefore},
                             {"pageAfter", redirect.pageAfter}});
    }
    const Json request{{"call", "redirects"}, {"rules", rules}, {"lease", lease.count()}};
    // Each running copy gets them; one that went away meanwhile has none to keep.
    std::optional<BrowserModelError> failed;
    for (const auto& bridge : bridges) {
        try {
            const Json reply = call(bridge.serial, request);
            const auto done = reply.find("done");
            if (done == reply.end() || *done != true) {
                unreadable(appID);
            }
        } catch (const BrowserModelError& error) {
            if (error.failure() != BrowserFailure::notConnected) {
                failed = error;
            }
        }
    }
    if (failed) {
        throw *failed;
    }
}

} // namespace halvenmoor
