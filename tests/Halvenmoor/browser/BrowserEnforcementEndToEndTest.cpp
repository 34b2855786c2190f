// Websites blocked for real: the app runs in --background with a temporary
// home whose state holds a running session; a headless Chromium loads the
// companion extension, whose bridge connects to the app, and maps the sites
// of the test to pages served on loopback. The test watches the tabs through
// DevTools over pipes: a blocked tab lands on the block page, an exception
// stays, a search is rewritten to its strict SafeSearch form, a private
// window is closed, and the block page answers its exact bytes.

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <regex>
#include <set>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <QSettings>

#include <gtest/gtest.h>

#include "Halvenmoor/browser/AppBlockPageContent.h"
#include "Halvenmoor/browser/BlockPageService.h"
#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/support/FileRead.h"
#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/SecureWrite.h"
#include "HalvenmoorCore/web/BlockPage.h"
#include "HalvenmoorCore/web/WebBlockPolicy.h"
#include "platform/browser/NativeHostInstaller.h"
#include "tests/support/FreeLoopbackPort.h"
#include "tests/support/HeadlessChromium.h"
#include "tests/support/LoopbackPages.h"
#include "tests/support/OwnProcessView.h"
#include "tests/support/RunningSession.h"
#include "tests/support/TempFolder.h"

#if !defined(HALVENMOOR_APP_PATH) || !defined(HALVENMOOR_BRIDGE_PATH) || !defined(HALVENMOOR_SOURCE_DIR)
#error "The browser end-to-end test needs the app, the bridge and the source folder."
#endif

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

const std::filesystem::path extension =
    std::filesystem::path(HALVENMOOR_SOURCE_DIR) / "browser-extension" / "chromium";

class BrowserEnforcementEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HALVENMOOR_REQUIRE_OWN_PROCESS_VIEW();
        for (const char* name : {"home", "data/Halvenmoor", "config", "run"}) {
            std::filesystem::create_directories(folder_ / name);
        }
        std::filesystem::permissions(folder_ / "run", std::filesystem::perms::owner_all);
    }

    void TearDown() override {
        if (app_ > 0) {
            ::kill(app_, SIGTERM);
            if (!testing::eventually([&] { return ::waitpid(app_, nullptr, WNOHANG) == app_; }, 10s)) {
                ::kill(app_, SIGKILL);
                ::waitpid(app_, nullptr, 0);
            }
        }
    }

    std::vector<std::string> environment() const {
        return {"HOME=" + (folder_ / "home").string(),
                "XDG_DATA_HOME=" + (folder_ / "data").string(),
                "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
                "XDG_RUNTIME_DIR=" + (folder_ / "run").string(),
                "QT_QPA_PLATFORM=offscreen",
                "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"};
    }

    // A session of the block that the daemon finds when the app starts.
    void writeRunningSession(const Block& block) {
        ASSERT_FALSE(testing::writeRunningSession(block, 600, statePath()));
    }

    std::filesystem::path statePath() const { return folder_ / "data" / "Halvenmoor" / "state.json"; }

    // The app's user defaults, where the settings screen keeps its switches.
    std::filesystem::path defaultsPath() const {
        return folder_ / "config" / "Halvenmoor" / "Halvenmoor.conf";
    }

    // Starts the app with the session of `block` running, connects Chromium
    // the way the connect action does, and starts the browser on `pages`
    // with the test's sites mapped to the loopback server.
    void startBlocking(const Block& block, const std::vector<std::string>& pages,
                       std::vector<std::string> switches = {}) {
        writeRunningSession(block);
        startApp();
        ASSERT_TRUE(testing::eventually(
            [&] { return std::filesystem::exists(folder_ / "data" / "Halvenmoor" / "browsers.sock"); }, 60s));
        const NativeHostInstaller installer(
            {folder_ / "home", folder_ / "config", HALVENMOOR_BRIDGE_PATH, extension});
        const auto connected = installer.connect("org.chromium.Chromium");
        ASSERT_TRUE(connected && !connected->error);
        std::string rules;
        for (const char* host : {"blocked.test", "open.blocked.test", "www.google.com"}) {
            rules += std::string(rules.empty() ? "" : ",") + "MAP " + host +
                     " 127.0.0.1:" + std::to_string(pages_.port());
        }
        switches.push_back("--host-resolver-rules=" + rules);
        // Plain http is what the loopback server speaks.
        switches.emplace_back("--disable-features=HttpsUpgrades,HttpsFirstBalancedModeAutoEnable");
        browser_ = std::make_unique<testing::HeadlessChromium>(folder_ / "config" / "chromium", extension,
                                                               environment(), pages, switches);
    }

    // The tab opened on `url` once it shows it, failing the test if it never does.
    std::string openTab(const std::string& url) {
        const std::string id = browser_->open(url);
        EXPECT_FALSE(id.empty()) << "the browser opened no tab for " << url;
        return id;
    }

    bool recorded(const std::string& identifier) const {
        return std::ranges::any_of(recordedBlocks(), [&](const BlockedEvent& event) {
            return event.kind == BlockedEvent::Kind::host && event.identifier == identifier;
        });
    }

    std::string browserLog() const { return testing::fileContents(folder_ / "config" / "chromium.log"); }

    void startApp() {
        std::vector<std::string> argv{HALVENMOOR_APP_PATH, "--background"};
        std::vector<std::string> env = testing::environmentWith(environment());
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [](const std::string& entry) {
                                     return entry.rfind("DISPLAY=", 0) == 0 ||
                                            entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
                                            entry.rfind("HALVENMOOR_RESOURCES=", 0) == 0;
                                 }),
                  env.end());
        auto argvPointers = testing::pointers(argv);
        auto envPointers = testing::pointers(env);
        ASSERT_EQ(
            ::posix_spawn(&app_, argv[0].c_str(), nullptr, nullptr, argvPointers.data(), envPointers.data()),
            0);
    }

    // The blocked events the daemon has recorded so far.
    std::vector<BlockedEvent> recordedBlocks() const {
        const auto bytes = readFile(statePath());
        if (!bytes) {
            return {};
        }
        try {
            DaemonState state;
            fromJson(parseJson(*bytes), state, JsonCodec::iso());
            return state.recentBlocked;
        } catch (const std::exception&) {
            return {}; // caught between two writes: read again
        }
    }

    TempFolder folder_;
    pid_t app_ = -1;
    testing::LoopbackPages pages_;
    std::unique_ptr<testing::HeadlessChromium> browser_;
};

Block blockNamed(const std::string& name) {
    Block block;
    block.id = Uuid::random();
    block.name = name;
    block.isEnabled = true;
    return block;
}

TEST_F(BrowserEnforcementEndToEndTest, ABlockedTabIsSentToTheBlockPage) {
    HALVENMOOR_REQUIRE_CHROMIUM();
    const testing::LoopbackPages pages;
    Block block;
    block.id = Uuid::random();
    block.name = "Focus";
    block.websites = {WebsiteRule{"localhost", false}};
    block.isEnabled = true;
    writeRunningSession(block);
    startApp();
    ASSERT_TRUE(testing::eventually(
        [&] { return std::filesystem::exists(folder_ / "data" / "Halvenmoor" / "browsers.sock"); }, 60s));

    // What the connect action writes, in the profile the browser is given.
    const NativeHostInstaller installer(
        {folder_ / "home", folder_ / "config", HALVENMOOR_BRIDGE_PATH, extension});
    const auto connected = installer.connect("org.chromium.Chromium");
    ASSERT_TRUE(connected && !connected->error);

    testing::HeadlessChromium browser(folder_ / "config" / "chromium", extension, environment(),
                                      {pages.url("/blocked", "localhost")});

    // The page loads, then the app sends its tab away and reports it.
    ASSERT_TRUE(testing::eventually([&] { return pages.requests("/blocked") > 0; }, 90s)) << browserLog();
    ASSERT_TRUE(testing::eventually(
        [&] {
            for (const auto& event : recordedBlocks()) {
                if (event.kind == BlockedEvent::Kind::host && event.identifier == "localhost") {
                    return true;
                }
            }
            return false;
        },
        90s))
        << testing::fileContents(folder_ / "config" / "chromium.log");

    // The tab has left the page for good: it asks for nothing more.
    ASSERT_TRUE(testing::eventually(
        [&] {
            const int before = pages.requests("/blocked/alive");
            std::this_thread::sleep_for(500ms);
            return pages.requests("/blocked/alive") == before;
        },
        10s));
    EXPECT_EQ(pages.requests("/blocked"), 1);
}

TEST_F(BrowserEnforcementEndToEndTest, ABlockedTabLandsOnTheBlockPageWhileAnExceptionStays) {
    HALVENMOOR_REQUIRE_CHROMIUM();
    Block block = blockNamed("Deep work");
    block.websites = {WebsiteRule{"blocked.test", false}, WebsiteRule{"open.blocked.test", true}};
    startBlocking(block, {});
    const std::string kept = openTab("http://open.blocked.test/kept");
    const std::string sent = openTab("http://blocked.test/sent");

    const std::regex blockPage(R"(http://127\.0\.0\.1:(\d+)/\?site=blocked\.test&block=Deep%20work)");
    std::smatch match;
    std::string landed;
    ASSERT_TRUE(testing::eventually(
        [&] {
            landed = browser_->address(sent);
            return std::regex_match(landed, match, blockPage);
        },
        90s))
        << "the blocked tab shows " << landed << "\n"
        << browserLog();
    EXPECT_TRUE(testing::eventually([&] { return recorded("blocked.test"); }, 10s));

    // The exception is read on the same passes and keeps its page alive.
    const int alive = pages_.requests("/kept/alive");
    ASSERT_TRUE(testing::eventually([&] { return pages_.requests("/kept/alive") > alive + 5; }, 20s));
    EXPECT_EQ(browser_->address(kept), "http://open.blocked.test/kept");
    EXPECT_FALSE(recorded("open.blocked.test"));

    // The tab got the very bytes the app serves: the page head and one of
    // its sections, built from this home's defaults.
    const int port = std::stoi(match[1].str());
    const std::string served = testing::loopbackGet(port, landed.substr(landed.find('/', 7)));
    QSettings defaults(QString::fromStdString(defaultsPath().string()), QSettings::IniFormat);
    AppBlockPageContent content(defaults);
    const auto inputs = content.inputs();
    ASSERT_TRUE(inputs.goals.empty());
    const auto parts = BlockPage::build(inputs, content.texts(inputs.arabic, {}), content.verses(),
                                        content.quotes(), BlockPageService::logo(), content.arabicFamily());
    std::set<std::string> expected;
    for (const auto& section : parts.sections) {
        expected.insert(BlockPage::response(BlockPageAnswer::page, parts.top + section + parts.bottom));
    }
    EXPECT_TRUE(expected.contains(served)) << served.substr(0, 600);
    EXPECT_EQ(testing::loopbackGet(port, "/elsewhere"), BlockPage::response(BlockPageAnswer::notFound, {}));
}

TEST_F(BrowserEnforcementEndToEndTest, ASearchIsRewrittenToStrictSafeSearch) {
    HALVENMOOR_REQUIRE_CHROMIUM();
    Block block = blockNamed("Clean");
    block.safeSearch = true;
    startBlocking(block, {});
    const std::string search = openTab("http://www.google.com/search?q=moor+walks");

    std::string shown;
    ASSERT_TRUE(testing::eventually(
        [&] {
            shown = browser_->address(search);
            return shown == "http://www.google.com/search?q=moor+walks&safe=active";
        },
        90s))
        << "the search tab shows " << shown << "\n"
        << browserLog();
    // The engine itself was asked for the strict form.
    EXPECT_TRUE(
        testing::eventually([&] { return pages_.requests("/search?q=moor+walks&safe=active") > 0; }, 10s));
}

TEST_F(BrowserEnforcementEndToEndTest, APrivateWindowIsClosedWhileAdultContentIsBlocked) {
    HALVENMOOR_REQUIRE_CHROMIUM();
    // The switch of the settings screen, and the extension allowed in private
    // windows as the user allows it on the browser's extensions page.
    std::filesystem::create_directories(defaultsPath().parent_path());
    ASSERT_FALSE(writeSecurely("[General]\nclosesPrivateWindows=true\n", defaultsPath()));
    const auto profile = folder_ / "config" / "chromium" / "Default";
    std::filesystem::create_directories(profile);
    const Json preferences{
        {"extensions",
         {{"settings", {{std::string(NativeHostInstaller::chromiumExtensionID), {{"incognito", true}}}}}}}};
    ASSERT_FALSE(writeSecurely(writeJson(preferences), profile / "Preferences"));
    Block block = blockNamed("Clean");
    block.presets = {PresetID::adult};
    startBlocking(block, {"http://open.blocked.test/private"}, {"--incognito"});

    ASSERT_TRUE(testing::eventually([&] { return pages_.requests("/private") > 0; }, 90s)) << browserLog();
    ASSERT_TRUE(
        testing::eventually([&] { return recorded(std::string(WebBlockPolicy::privateWindowLabel)); }, 90s))
        << browserLog();
    EXPECT_TRUE(testing::eventually(
        [&] {
            const auto tabs = browser_->tabs();
            return !tabs || std::ranges::none_of(*tabs, [](const auto& tab) {
                return tab.url == "http://open.blocked.test/private";
            });
        },
        10s));
}

} // namespace
} // namespace halvenmoor
