#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

#include "platform/DesktopAppIndex.h"
#include "platform/InstalledApps.h"
#include "platform/ProcessTable.h"
#include "platform/Workspace.h"
#include "platform/browser/BrowserBridgeServer.h"
#include "platform/browser/BrowserModel.h"

namespace halvenmoor {

// The real browsers, read and changed through their companion extensions:
// each call is one request to the browser's bridge on browsers.sock and its
// reply. A browser whose bridge isn't connected is running but not connected,
// as one whose automation was not allowed.
class BridgeBrowserModel final : public BrowserModel {
  public:
    // Whether a process of that browser runs for this user.
    using IsRunning = std::function<bool(const std::string& appID)>;

    BridgeBrowserModel(std::shared_ptr<BrowserBridgeServer> server, IsRunning isRunning);

    // The app's model: a server on the data folder's browsers.sock, started,
    // that knows bridges by the installed apps, and the workspace's running
    // apps. When the socket can't be made it says so on standard error and
    // every browser answers as not connected.
    static std::shared_ptr<BridgeBrowserModel> system(std::shared_ptr<Workspace> workspace,
                                                      std::shared_ptr<InstalledApps> apps);

    BrowserBridgeServer& server() { return *server_; }

    bool isRunning(const std::string& appID) override;
    bool isConnected(const std::string& appID) override;
    std::vector<BrowserWindow> windows(const std::string& appID) override;
    bool setTabURL(const std::string& appID, std::int64_t windowID, int tabIndex,
                   const std::string& expectedURL, const std::string& newURL) override;
    void closeWindow(const std::string& appID, std::int64_t windowID) override;

    // The browser a bridge process belongs to: the program of the process
    // that started it (the browser starts its native-messaging hosts
    // itself), as the installed apps know it. Nothing when that process is
    // gone, is another user's, or is no app with an identifier.
    static std::optional<std::string> browserOfBridge(pid_t bridge, const ProcessTable& processes,
                                                      const DesktopAppIndex& apps);

    // The parent's pid from a /proc/<pid>/stat line (its fourth field,
    // counted after the command name, which may hold spaces and brackets).
    static std::optional<pid_t> parseParentPid(std::string_view statLine);

  private:
    Json call(const std::string& appID, Json request);

    std::shared_ptr<BrowserBridgeServer> server_;
    IsRunning isRunning_;
};

} // namespace halvenmoor
