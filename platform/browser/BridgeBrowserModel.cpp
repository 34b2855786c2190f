#include "platform/browser/BridgeBrowserModel.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "platform/ProcProcessTable.h"

namespace halvenmoor {

namespace {

[[noreturn]] void unreadable(const std::string& appID) {
    throw BrowserModelError(BrowserFailure::failed, appID + " sent an answer that can't be read.");
}

} // namespace

BridgeBrowserModel::BridgeBrowserModel(std::shared_ptr<BrowserBridgeServer> server, IsRunning isRunning)
    : server_(std::move(server)), isRunning_(std::move(isRunning)) {}

std::shared_ptr<BridgeBrowserModel> BridgeBrowserModel::system(std::shared_ptr<Workspace> workspace,
                                                               std::shared_ptr<InstalledApps> apps) {
    auto processes = ProcProcessTable::shared();
    auto server = std::make_shared<BrowserBridgeServer>(
        BrowserBridgeServer::defaultPath(), [processes, apps](pid_t peer) -> std::optional<std::string> {
            if (!apps) {
                return std::nullopt;
            }
            return browserOfBridge(peer, *processes, *apps->index());
        });
    try {
        server->start();
    } catch (const PrivateSocketError& error) {
        std::fprintf(stderr, "Halven Moor: browsers can't connect: %s\n", error.what());
    }
    return std::make_shared<BridgeBrowserModel>(server, [workspace](const std::string& appID) {
        if (!workspace) {
            return false;
        }
        const auto running = workspace->runningApps();
        return std::any_of(running.begin(), running.end(),
                           [&](const WorkspaceApp& app) { return app.bundleID == appID; });
    });
}

bool BridgeBrowserModel::isRunning(const std::string& appID) {
    // A connected bridge was started by the running browser.
    return server_->isConnected(appID) || (isRunning_ && isRunning_(appID));
}

bool BridgeBrowserModel::isConnected(const std::string& appID) {
    return server_->isConnected(appID);
}

Json BridgeBrowserModel::call(const std::string& appID, Json request) {
    Json reply = server_->call(appID, std::move(request));
    const auto error = reply.find("error");
    if (error == reply.end()) {
        return reply;
    }
    const auto message = reply.find("message");
    std::string text = message != reply.end() && message->is_string() ? message->get<std::string>()
                                                                      : appID + " could not do it.";
    if (error->is_string() && error->get<std::string>() == "noSuchObject") {
        throw BrowserModelError(BrowserFailure::noSuchObject, text);
    }
    throw BrowserModelError(BrowserFailure::failed, text);
}

std::vector<BrowserWindow> BridgeBrowserModel::windows(const std::string& appID) {
    const Json reply = call(appID, Json{{"call", "windows"}});
    const auto list = reply.find("windows");
    if (list == reply.end() || !list->is_array()) {
        unreadable(appID);
    }
    std::vector<BrowserWindow> windows;
    for (const auto& item : *list) {
        const auto id = item.find("id");
        const auto incognito = item.find("incognito");
        const auto tabs = item.find("tabs");
        if (!item.is_object() || id == item.end() || !id->is_number_integer() || incognito == item.end() ||
            !incognito->is_boolean() || tabs == item.end() || !tabs->is_array()) {
            unreadable(appID);
        }
        BrowserWindow window;
        window.id = id->get<std::int64_t>();
        window.incognito = incognito->get<bool>();
        window.mode = window.incognito ? "incognito" : "normal";
        for (const auto& tab : *tabs) {
            // A tab whose address can't be read still keeps its place.
            window.tabURLs.push_back(tab.is_string() ? tab.get<std::string>() : std::string());
        }
        windows.push_back(std::move(window));
    }
    return windows;
}

bool BridgeBrowserModel::setTabURL(const std::string& appID, std::int64_t windowID, int tabIndex,
                                   const std::string& expectedURL, const std::string& newURL) {
    const Json reply = call(appID, Json{{"call", "setTabURL"},
                                        {"window", windowID},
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
    (void)call(appID, Json{{"call", "closeWindow"}, {"window", windowID}});
}

std::optional<pid_t> BridgeBrowserModel::parseParentPid(std::string_view statLine) {
    const auto close = statLine.rfind(')');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    // ") S 1234 ..." : the state, then the parent.
    std::string_view rest = statLine.substr(close + 1);
    for (int field = 0; field < 2; ++field) {
        const auto start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(start);
        if (field == 0) {
            const auto end = rest.find(' ');
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            rest.remove_prefix(end);
        }
    }
    pid_t parent = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
    if (error != std::errc() || end == rest.data() || parent <= 0) {
        return std::nullopt;
    }
    return parent;
}

std::optional<std::string> BridgeBrowserModel::browserOfBridge(pid_t bridge, const ProcessTable& processes,
                                                               const DesktopAppIndex& apps) {
    std::ifstream stat("/proc/" + std::to_string(bridge) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return std::nullopt;
    }
    const auto parent = parseParentPid(line);
    if (!parent) {
        return std::nullopt;
    }
    const auto process = processes.lookup(*parent);
    if (!process || process->uid != ::getuid()) {
        return std::nullopt;
    }
    const auto ids = apps.bundleIDs(process->executable);
    if (ids.empty()) {
        return std::nullopt;
    }
    return ids.front();
}

} // namespace halvenmoor
