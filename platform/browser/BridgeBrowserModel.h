#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

#include "platform/InstalledApps.h"
#include "platform/ProcessDetails.h"
#include "platform/ProcessTable.h"
#include "platform/browser/BrowserBridgeServer.h"
#include "platform/browser/BrowserModel.h"
#include "platform/browser/RunningBrowsers.h"

namespace halvenmoor {

// The real browsers, read and changed through their companion extensions:
// each call is one request to a running browser's bridge on browsers.sock
// and its reply. Every running browser (main process) is read through its
// own bridge; one without a bridge of its own is running but not connected,
// as one whose automation was not allowed, whatever other copy of the same
// browser is connected.
class BridgeBrowserModel final : public BrowserModel {
  public:
    BridgeBrowserModel(std::shared_ptr<BrowserBridgeServer> server,
                       std::shared_ptr<const RunningBrowsers> running);

    // The app's model: the running browsers of the given apps and a server on
    // the data folder's browsers.sock, started, that takes bridges only when
    // they are this system's bridge program started by a running browser.
    // When the socket can't be made it says so on standard error and every
    // browser answers as not connected.
    static std::shared_ptr<BridgeBrowserModel> system(std::shared_ptr<InstalledApps> apps);

    BrowserBridgeServer& server() { return *server_; }

    bool isRunning(const std::string& appID) override;
    bool isConnected(const std::string& appID) override;
    std::vector<BrowserInstance> instances() override;
    void setOnActivity(Activity onActivity) override;
    std::vector<BrowserWindow> windows(const std::string& appID) override;
    bool setTabURL(const std::string& appID, std::int64_t windowID, int tabIndex,
                   const std::string& expectedURL, const std::string& newURL) override;
    void closeWindow(const std::string& appID, std::int64_t windowID) override;
    void setRedirects(const std::string& appID, const std::vector<BrowserRedirect>& redirects,
                      std::chrono::seconds lease) override;
    void openTab(const std::string& appID, const ProcessIdentity& copy, const std::string& address) override;
    void showExtensionDetails(const std::string& appID, const ProcessIdentity& copy) override;

    // Whom the process `peer` speaks for: the running browser whose main
    // process started it, when the peer runs the bridge program itself (a
    // program of another name, or a copy elsewhere, never speaks for a
    // browser). Nothing otherwise.
    static std::optional<BridgePeer> identify(pid_t peer, const std::filesystem::path& bridgeProgram,
                                              const ProcessTable& processes, const RunningBrowsers& running,
                                              const ProcessDetails& details = ProcessDetails());

  private:
    // The bridge that speaks for each running browser of that id: its newest.
    std::vector<BrowserBridgeServer::Bridge> bridgesOf(const std::string& appID) const;
    // The bridge that speaks for one running copy; throws when it has none.
    std::uint64_t bridgeOf(const std::string& appID, const ProcessIdentity& copy) const;
    // Sends a request that a copy's extension answers with "done".
    void ask(const std::string& appID, const ProcessIdentity& copy, Json request);
    Json call(std::uint64_t bridge, Json request, std::vector<Json>* parts = nullptr);
    // The bridge and the browser's own id of a window id this model gave out.
    std::pair<std::uint64_t, std::int64_t> windowOf(const std::string& appID, std::int64_t windowID) const;

    std::shared_ptr<BrowserBridgeServer> server_;
    std::shared_ptr<const RunningBrowsers> running_;
};

} // namespace halvenmoor
