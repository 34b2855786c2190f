// The whole path to a real browser: a headless Chromium loads the companion
// extension, starts the real bridge through the host manifest the connect
// action writes, and the bridge reaches the server on browsers.sock, which
// takes it as the bridge of the browser whose main process started it.

#include <gtest/gtest.h>

#include "platform/ProcProcessTable.h"
#include "platform/XdgInstalledApps.h"
#include "platform/browser/BridgeBrowserModel.h"
#include "platform/browser/NativeHostInstaller.h"
#include "tests/support/Chromium.h"
#include "tests/support/HeadlessChromium.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

#ifndef HALVENMOOR_BRIDGE_PATH
#error "The end-to-end test needs the path of the halvenmoor-bridge executable."
#endif

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

using testing::chromiumID;
const std::filesystem::path extension =
    std::filesystem::path(HALVENMOOR_SOURCE_DIR) / "browser-extension" / "chromium";

TEST(BrowserBridgeEndToEnd, ListsAndRedirectsTheTabsOfAHeadlessChromium) {
    HALVENMOOR_REQUIRE_CHROMIUM();
    TempFolder folder;
    const auto data = folder / "data";

    const auto running = RunningBrowsers::system(std::make_shared<XdgInstalledApps>());
    ProcProcessTable processes;
    auto server = std::make_shared<BrowserBridgeServer>(
        (data / "Halvenmoor" / "browsers.sock").string(),
        [&](pid_t peer) {
            return BridgeBrowserModel::identify(peer, HALVENMOOR_BRIDGE_PATH, processes, *running);
        },
        BrowserBridgeServer::Options{5000ms});
    server->start();
    BridgeBrowserModel model(server, running);

    // The connect action's manifest, in the profile the browser is given.
    const NativeHostInstaller installer(
        {folder / "home", folder / "config", HALVENMOOR_BRIDGE_PATH, extension});
    const auto connected = installer.connect(chromiumID);
    ASSERT_TRUE(connected);
    ASSERT_EQ(connected->error, std::nullopt);

    // Headless Chromium opens one page.
    const testing::LoopbackServer pages(testing::LoopbackServer::titledPage);
    const std::string first = pages.url("/one");
    testing::HeadlessChromium browser(folder / "config" / "chromium", extension,
                                      {"HOME=" + (folder / "home").string(), "XDG_DATA_HOME=" + data.string(),
                                       "XDG_CONFIG_HOME=" + (folder / "config").string()},
                                      {first});
    ASSERT_TRUE(testing::eventually([&] { return model.isConnected(chromiumID); }, 30s))
        << testing::fileContents(folder / "config" / "chromium.log");
    EXPECT_TRUE(model.isRunning(chromiumID));
    // It speaks for this very browser, which lets it see private windows.
    const auto bridges = server->bridges();
    ASSERT_EQ(bridges.size(), 1u);
    EXPECT_EQ(bridges[0].peer.browser.pid, browser.pid());
    EXPECT_TRUE(testing::eventually([&] {
        const auto now = server->bridges();
        return !now.empty() && now[0].privateWindows.has_value();
    }));

    // The tabs load after the extension connects.
    std::vector<BrowserWindow> windows;
    ASSERT_TRUE(testing::eventually(
        [&] {
            windows = model.windows(chromiumID);
            return windows.size() == 1 && windows[0].tabURLs == std::vector<std::string>{first};
        },
        20s));
    EXPECT_FALSE(windows[0].incognito);
    const auto window = windows[0].id;

    // A tab showing something else is left alone; the expected one changes.
    const std::string moved = pages.url("/moved");
    EXPECT_FALSE(model.setTabURL(chromiumID, window, 0, "https://elsewhere.example/", moved));
    EXPECT_TRUE(model.setTabURL(chromiumID, window, 0, first, moved));
    EXPECT_TRUE(testing::eventually(
        [&] {
            const auto now = model.windows(chromiumID);
            return !now.empty() && now[0].tabURLs == std::vector<std::string>{moved};
        },
        10s));

    try {
        model.setTabURL(chromiumID, window + 1000, 0, first, moved);
        ADD_FAILURE() << "a window that doesn't exist was found";
    } catch (const BrowserModelError& error) {
        EXPECT_EQ(error.failure(), BrowserFailure::noSuchObject);
    }

    // A site opens in a new tab of this very copy, and so does the
    // extension's own details page, where private windows are allowed.
    const std::string opened = pages.url("/opened");
    model.openTab(chromiumID, bridges[0].peer.browser, opened);
    model.showExtensionDetails(chromiumID, bridges[0].peer.browser);
    const std::string details =
        "chrome://extensions/?id=" + std::string(NativeHostInstaller::chromiumExtensionID);
    std::vector<std::string> tabs;
    EXPECT_TRUE(testing::eventually(
        [&] {
            tabs.clear();
            for (const auto& now : model.windows(chromiumID)) {
                tabs.insert(tabs.end(), now.tabURLs.begin(), now.tabURLs.end());
            }
            return std::ranges::count(tabs, opened) == 1 && std::ranges::count(tabs, details) == 1;
        },
        20s))
        << [&] {
               std::string all;
               for (const auto& tab : tabs) {
                   all += tab + "\n";
               }
               return all;
           }();
    // The extension says so as it lists the windows.
    EXPECT_TRUE(testing::eventually(
        [&] {
            (void)model.windows(chromiumID);
            const auto now = server->bridges();
            return !now.empty() && now[0].permissionPage;
        },
        20s));
}

} // namespace
} // namespace halvenmoor
