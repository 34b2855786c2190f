// Websites blocked for real: the app runs in --background with a temporary
// home whose state holds a running session or whose blocks hold a locked
// one, and sees only the processes this test starts; headless Chromiums load
// the companion extension, whose bridge connects to the app, and map the
// sites of the test to pages served on loopback. The test watches the tabs
// through DevTools over pipes: a blocked tab lands on the block page, in a
// popup and with an address far too long too, an exception stays, a search is
// rewritten to its strict SafeSearch form, a private window is closed, the
// block page answers its exact bytes, a second Chromium without the extension
// and one whose extension can't see its private window are closed while
// websites are locked, and neither a bridge that isn't ours nor a message
// nested too deep gets through.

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
#include "Halvenmoor/browser/BrowserBlocker.h"
#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/stores/BlocksFile.h"
#include "HalvenmoorCore/support/FileRead.h"
#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/SecureWrite.h"
#include "HalvenmoorCore/web/BlockPage.h"
#include "HalvenmoorCore/web/WebBlockPolicy.h"
#include "platform/ProcProcessTable.h"
#include "platform/ProcessDetails.h"
#include "platform/browser/NativeHostInstaller.h"
#include "tests/support/FreeLoopbackPort.h"
#include "tests/support/HeadlessChromium.h"
#include "tests/support/LoopbackServer.h"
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

    // The app sees this test's processes only: never the browsers the user
    // or another test runs beside it.
    std::vector<std::string> environment() const {
        return {"HOME=" + (folder_ / "home").string(),
                "XDG_DATA_HOME=" + (folder_ / "data").string(),
                "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
                "XDG_RUNTIME_DIR=" + (folder_ / "run").string(),
                "QT_QPA_PLATFORM=offscreen",
                "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus",
                "HALVENMOOR_PROCESS_SCOPE=" + std::to_string(::getpid())};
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
        ASSERT_TRUE(waitForTheApp());
        browser_ = launch("config", true, pages, std::move(switches));
    }

    bool waitForTheApp() {
        return testing::eventually(
            [&] { return std::filesystem::exists(folder_ / "data" / "Halvenmoor" / "browsers.sock"); }, 60s);
    }

    // A Chromium with a profile of its own (<folder>/<name>/chromium), the
    // extension connected the way the connect action does or no extension,
    // on `pages`, with the test's sites mapped to the loopback server.
    std::unique_ptr<testing::HeadlessChromium> launch(const std::string& name, bool withExtension,
                                                      const std::vector<std::string>& pages,
                                                      std::vector<std::string> switches = {}) {
        std::filesystem::create_directories(folder_ / name);
        if (withExtension) {
            const NativeHostInstaller installer(
                {folder_ / "home", folder_ / name, HALVENMOOR_BRIDGE_PATH, extension});
            const auto connected = installer.connect("org.chromium.Chromium");
            EXPECT_TRUE(connected && !connected->error);
        }
        std::string rules;
        for (const char* host :
             {"blocked.test", "open.blocked.test", "popup.blocked.test", "www.google.com"}) {
            rules += std::string(rules.empty() ? "" : ",") + "MAP " + host +
                     " 127.0.0.1:" + std::to_string(pages_.port());
        }
        switches.push_back("--host-resolver-rules=" + rules);
        // Plain http is what the loopback server speaks.
        switches.emplace_back("--disable-features=HttpsUpgrades,HttpsFirstBalancedModeAutoEnable");
        return std::make_unique<testing::HeadlessChromium>(
            folder_ / name / "chromium", withExtension ? extension : std::filesystem::path(), environment(),
            pages, switches);
    }

    // The extension allowed in private windows, as the user allows it on the
    // browser's extensions page.
    void allowInPrivateWindows(const std::string& name) {
        ASSERT_TRUE(testing::HeadlessChromium::allowInPrivateWindows(
            folder_ / name / "chromium", std::string(NativeHostInstaller::chromiumExtensionID)));
    }

    // How the browser holds the extension, as its details page (tab
    // `details`) reads it: "ENABLED", or its state and the reasons it gives.
    static std::string extensionState(testing::HeadlessChromium& browser, const std::string& details) {
        const auto state = browser.evaluate(
            details, "chrome.developerPrivate.getExtensionInfo('" +
                         std::string(NativeHostInstaller::chromiumExtensionID) +
                         "').then(info => info.state === 'ENABLED' ? info.state : info.state + ' (' + "
                         "Object.keys(info.disableReasons).filter(reason => info.disableReasons[reason])"
                         ".join(', ') + ')')");
        return state && state.value->is_string() ? state.value->get<std::string>()
                                                 : "unread: " + state.failure;
    }

    // Whether the tab shows the block page.
    static bool onTheBlockPage(const std::string& address) {
        return address.starts_with("http://127.0.0.1:");
    }

    // Whether the app still runs.
    bool appRuns() const { return ::waitpid(app_, nullptr, WNOHANG) == 0; }

    // The tab opened on `url`, failing the test if the browser opened none.
    static std::string openTab(testing::HeadlessChromium& browser, const std::string& url) {
        const std::string id = browser.open(url);
        EXPECT_FALSE(id.empty()) << "the browser opened no tab for " << url.substr(0, 100);
        return id;
    }

    std::string openTab(const std::string& url) { return openTab(*browser_, url); }

    bool recorded(const std::string& identifier) const {
        return std::ranges::any_of(recordedBlocks(), [&](const BlockedEvent& event) {
            return event.kind == BlockedEvent::Kind::host && event.identifier == identifier;
        });
    }

    std::string browserLog(const std::string& name = "config") const {
        return testing::fileContents(folder_ / name / "chromium.log");
    }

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
    testing::LoopbackServer pages_{testing::LoopbackServer::titledPage};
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
    const testing::LoopbackServer pages(testing::LoopbackServer::titledPage);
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

    // The app sends the tab away and reports it; on a busy machine it may
    // do so before the page was even asked for, as the browser says when a
    // load starts.
    ASSERT_TRUE(testing::eventually(
        [&] {
            const auto tabs = browser.tabs();
            return tabs && std::ranges::any_of(*tabs, [](const auto& tab) {
                       return tab.url.starts_with("http://127.0.0.1:");
                   });
        },
        90s))
        << browserLog();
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
    EXPECT_LE(pages.requests("/blocked"), 1);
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

    // The exception is read on the same passes and keeps its page alive, in
    // front, where its heartbeat keeps its pace.
    ASSERT_TRUE(browser_->bringToFront(kept));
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

    // The browser was given the blocked host with the pass that sent the
    // first tab away: from then on it goes to the block page before the
    // page is even asked for, and the visit is recorded all the same.
    const std::string direct = openTab("http://www.blocked.test/direct");
    const std::regex directPage(R"(http://127\.0\.0\.1:\d+/\?site=www\.blocked\.test&block=Deep%20work)");
    ASSERT_TRUE(testing::eventually(
        [&] {
            landed = browser_->address(direct);
            return std::regex_match(landed, directPage);
        },
        30s))
        << "the blocked tab shows " << landed << "\n"
        << browserLog();
    EXPECT_EQ(pages_.requests("/direct"), 0);
    EXPECT_TRUE(testing::eventually([&] { return recorded("www.blocked.test"); }, 10s));
    EXPECT_EQ(browser_->address(kept), "http://open.blocked.test/kept");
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
    allowInPrivateWindows("config");
    Block block = blockNamed("Clean");
    block.presets = {PresetID::adult};
    startBlocking(block, {"http://open.blocked.test/private"}, {"--incognito"});

    ASSERT_TRUE(testing::eventually([&] { return pages_.requests("/private") > 0; }, 90s)) << browserLog();
    // The window goes. (Whether it is also counted among what was blocked
    // rides on the browser answering the close within the one second a
    // script waits, which a busy machine may not; the blocker's own test
    // counts it.)
    EXPECT_TRUE(testing::eventually(
        [&] {
            const auto tabs = browser_->tabs();
            return tabs && std::ranges::none_of(*tabs, [](const auto& tab) {
                       return tab.url == "http://open.blocked.test/private";
                   });
        },
        90s))
        << browserLog();
}

TEST_F(BrowserEnforcementEndToEndTest, EveryChromiumIsHeldWhileWebsitesAreLocked) {
    HALVENMOOR_REQUIRE_CHROMIUM();
    Block block = blockNamed("Locked");
    block.websites = {WebsiteRule{"blocked.test", false}, WebsiteRule{"open.blocked.test", true}};
    block.lock = BlockLock::timer(Date::now() + 3600);
    ASSERT_FALSE(writeSecurely(BlocksFile::encode({block}), folder_ / "data" / "Halvenmoor" / "blocks.json"));
    startApp();
    ASSERT_TRUE(waitForTheApp());

    // The user's Chromium, connected and allowed in private windows; a
    // second one with a profile of its own and no extension; a third whose
    // extension may not see its private window.
    allowInPrivateWindows("first");
    auto first = launch("first", true, {});
    auto second = launch("second", false, {"http://blocked.test/second"});
    auto third = launch("third", true, {"http://blocked.test/third"}, {"--incognito"});

    // Every kind of window of the connected one is read: a tab, a popup its
    // page opens, and a tab whose address is far too long for any message.
    const std::string tab = openTab(*first, "http://blocked.test/tab");
    ASSERT_TRUE(testing::eventually([&] { return onTheBlockPage(first->address(tab)); }, 90s))
        << first->address(tab) << "\n"
        << browserLog("first");
    // The other two can't be read: they keep their pages, for now.
    EXPECT_TRUE(testing::eventually([&] { return pages_.requests("/second") > 0; }, 30s));
    EXPECT_FALSE(second->hasEnded());
    EXPECT_FALSE(third->hasEnded());

    const std::string opener = openTab(*first, "http://open.blocked.test/opener");
    // Run on the blank page a new tab starts on, the script would open its
    // popup from there, or be lost as the page is replaced.
    ASSERT_TRUE(
        testing::eventually([&] { return first->hasLoaded(opener, "http://open.blocked.test/opener"); }, 30s))
        << first->address(opener);
    const auto popup = first->evaluate(opener, "window.open('http://popup.blocked.test/popup', 'p', "
                                               "'popup,width=320,height=240') !== null");
    ASSERT_TRUE(popup) << popup.failure;
    ASSERT_EQ(*popup.value, true) << "the page's popup was refused";
    EXPECT_TRUE(testing::eventually(
        [&] {
            const auto tabs = first->tabs().value_or(std::vector<testing::HeadlessChromium::Tab>{});
            return std::ranges::any_of(tabs, [](const auto& shown) {
                return onTheBlockPage(shown.url) &&
                       shown.url.find("site=popup.blocked.test") != std::string::npos;
            });
        },
        30s));
    // The browser hands such an address to its extension slowly, and each
    // look at the tab through the debugging port carries the whole megabyte
    // (seconds a look on a busy machine), so the test looks seldom and
    // leaves the browser its time; the bridge lives through it, and the tab
    // lands like any other.
    const std::string tooLong = openTab(*first, "http://open.blocked.test/" + std::string(1100 * 1024, 'x'));
    EXPECT_TRUE(testing::eventually([&] { return onTheBlockPage(first->address(tooLong)); }, 240s, 2s));
    const std::string after = openTab(*first, "http://blocked.test/after");
    EXPECT_TRUE(testing::eventually([&] { return onTheBlockPage(first->address(after)); }, 60s));

    // Once their countdown ends, the two that can't be read are closed and
    // the first one stays.
    EXPECT_TRUE(testing::eventually([&] { return second->hasEnded() && third->hasEnded(); }, 120s))
        << browserLog("second");
    EXPECT_FALSE(first->hasEnded());
    EXPECT_TRUE(appRuns());
}

TEST_F(BrowserEnforcementEndToEndTest, NeitherAForeignBridgeNorAMessageNestedTooDeepGetsThrough) {
    HALVENMOOR_REQUIRE_CHROMIUM();
    Block block = blockNamed("Focus");
    block.websites = {WebsiteRule{"blocked.test", false}};
    writeRunningSession(block);
    startApp();
    ASSERT_TRUE(waitForTheApp());

    // A Chromium whose host manifest names a program of its own in place of
    // the bridge: it connects, says something, and notes whether the app
    // hung up on it.
    const auto report = folder_ / "fake-bridge.txt";
    const auto fake = folder_ / "fake-bridge";
    testing::writeExecutable(
        fake, "#!/usr/bin/python3\n"
              "import os, socket, struct\n"
              "path = os.path.join(os.environ['XDG_DATA_HOME'], 'Halvenmoor', 'browsers.sock')\n"
              "s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
              "s.connect(path)\n"
              "body = b'{\"event\":\"navigation\"}'\n"
              "result = 'open'\n"
              "try:\n"
              "    s.sendall(struct.pack('=I', len(body)) + body)\n"
              "    s.settimeout(30)\n"
              "    result = 'closed' if s.recv(1) == b'' else 'open'\n"
              "except socket.timeout:\n"
              "    result = 'open'\n"
              "except OSError:\n"
              "    result = 'closed'\n"
              "open('" +
                  report.string() + "', 'w').write(result)\n");
    std::filesystem::create_directories(folder_ / "foreign" / "chromium" / "NativeMessagingHosts");
    ASSERT_FALSE(writeSecurely(
        writeJson(
            Json{{"name", NativeHostInstaller::hostName},
                 {"description", "not the bridge"},
                 {"path", fake.string()},
                 {"type", "stdio"},
                 {"allowed_origins",
                  {"chrome-extension://" + std::string(NativeHostInstaller::chromiumExtensionID) + "/"}}}),
        folder_ / "foreign" / "chromium" / "NativeMessagingHosts" / "com.halvenmoor.bridge.json"));
    auto foreign =
        launch("foreign", false, {"http://blocked.test/foreign"}, {"--load-extension=" + extension.string()});
    // The file is there as soon as the program opens it, and holds its word
    // only once the program has written it.
    std::string said;
    ASSERT_TRUE(testing::eventually(
        [&] {
            said = testing::fileContents(report);
            return !said.empty();
        },
        90s))
        << browserLog("foreign");
    EXPECT_EQ(said, "closed");

    // A browser that answers the real bridge with a message nested 257 levels
    // deep: the bridge refuses it and ends, and the app never sees it.
    const auto deep = folder_ / "deep.txt";
    const pid_t fakeBrowser = [&] {
        std::vector<std::string> argv{HALVENMOOR_FAKE_CHROMIUM_PATH, HALVENMOOR_BRIDGE_PATH, deep.string()};
        std::vector<std::string> env = testing::environmentWith(environment());
        auto argvPointers = testing::pointers(argv);
        auto envPointers = testing::pointers(env);
        pid_t pid = -1;
        EXPECT_EQ(
            ::posix_spawn(&pid, argv[0].c_str(), nullptr, nullptr, argvPointers.data(), envPointers.data()),
            0);
        return pid;
    }();
    ASSERT_TRUE(testing::eventually([&] { return testing::fileContents(deep) == "bridge exit 1\n"; }, 90s))
        << testing::fileContents(deep.string() + ".log");
    EXPECT_NE(testing::fileContents(deep.string() + ".log").find("nested deeper than"), std::string::npos);
    ::kill(fakeBrowser, SIGKILL);
    ::waitpid(fakeBrowser, nullptr, 0);

    // The app runs on and blocks as before; the foreign bridge's browser kept
    // its page all along.
    ASSERT_TRUE(appRuns());
    auto real = launch("config", true, {});
    const std::string sent = openTab(*real, "http://blocked.test/sent");
    EXPECT_TRUE(testing::eventually([&] { return onTheBlockPage(real->address(sent)); }, 90s))
        << browserLog();
    EXPECT_FALSE(foreign->tabs().value_or(std::vector<testing::HeadlessChromium::Tab>{}).empty());
    for (const auto& shown : foreign->tabs().value_or(std::vector<testing::HeadlessChromium::Tab>{})) {
        EXPECT_FALSE(onTheBlockPage(shown.url)) << shown.url;
    }
    EXPECT_TRUE(appRuns());
}

// A timer lock on blocked.test, running as the app starts.
Block lockedBlock() {
    Block block = blockNamed("Locked");
    block.websites = {WebsiteRule{"blocked.test", false}};
    block.lock = BlockLock::timer(Date::now() + 3600);
    return block;
}

TEST_F(BrowserEnforcementEndToEndTest, AChromiumWithAProfileFolderOfItsOwnConnectsWithNoManifestMadeForIt) {
    HALVENMOOR_REQUIRE_CHROMIUM();
    ASSERT_FALSE(
        writeSecurely(BlocksFile::encode({lockedBlock()}), folder_ / "data" / "Halvenmoor" / "blocks.json"));
    // The user connected Chromium once: its own folder holds the manifest,
    // as the connect action writes it.
    const NativeHostInstaller installer(
        {folder_ / "home", folder_ / "config", HALVENMOOR_BRIDGE_PATH, extension});
    const auto connected = installer.connect("org.chromium.Chromium");
    ASSERT_TRUE(connected && !connected->error);
    startApp();
    ASSERT_TRUE(waitForTheApp());

    // A Chromium on a profile folder of its own, the extension loaded, and
    // no manifest in that folder: the app puts it there as it sees the
    // browser run, and the extension finds its bridge.
    const auto profile = folder_ / "own" / "chromium";
    auto own = launch("own", false, {}, {"--load-extension=" + extension.string()});
    const std::string sent = openTab(*own, "http://blocked.test/own");
    EXPECT_TRUE(testing::eventually([&] { return onTheBlockPage(own->address(sent)); }, 90s))
        << own->address(sent) << "\n"
        << browserLog("own");
    EXPECT_EQ(testing::fileContents(profile / "NativeMessagingHosts" / "com.halvenmoor.bridge.json"),
              installer.chromiumManifest());
    EXPECT_FALSE(own->hasEnded());
    EXPECT_TRUE(appRuns());
}

// Which copy of a browser closes is told by its profile folder: read from the
// command line a real Chromium rewrote into one line once it ran, and only
// while the folder's lock names that very process.
TEST_F(BrowserEnforcementEndToEndTest, ARunningChromiumIsToldByTheProfileFolderItHolds) {
    HALVENMOOR_REQUIRE_CHROMIUM();
    const NativeHostInstaller installer(
        {folder_ / "home", folder_ / "config", HALVENMOOR_BRIDGE_PATH, extension});
    const ProcProcessTable processes;
    auto own = launch("own profile", false, {});
    const auto started = processes.startTime(own->pid());
    ASSERT_TRUE(started);
    BrowserInstance copy;
    copy.browser = testing::chromium;
    copy.process = {own->pid(), *started};
    const auto profile = std::filesystem::canonical(folder_ / "own profile") / "chromium";
    std::optional<std::string> told;
    EXPECT_TRUE(testing::eventually(
        [&] {
            told = BrowserBlocker::profileOfCopy(installer, copy, ProcessDetails(), processes);
            return told.has_value();
        },
        60s))
        << browserLog("own profile");
    EXPECT_EQ(told, profile.string());

    // Ended, it is no copy any more, whatever another process takes its pid.
    own.reset();
    EXPECT_EQ(BrowserBlocker::profileOfCopy(installer, copy, ProcessDetails(), processes), std::nullopt);
}

TEST_F(BrowserEnforcementEndToEndTest, PrivateWindowsAreAllowedWhileLockedWithoutLosingTheBrowser) {
    HALVENMOOR_REQUIRE_CHROMIUM();
    ASSERT_FALSE(
        writeSecurely(BlocksFile::encode({lockedBlock()}), folder_ / "data" / "Halvenmoor" / "blocks.json"));
    startApp();
    ASSERT_TRUE(waitForTheApp());

    // Connected, but its extension may not see private windows: its normal
    // windows are read, and its countdown starts no later than that.
    auto first = launch("user", true, {});
    const std::string normal = openTab(*first, "http://blocked.test/normal");
    ASSERT_TRUE(testing::eventually([&] { return onTheBlockPage(first->address(normal)); }, 90s))
        << browserLog("user");
    const auto countdownEnds = std::chrono::steady_clock::now() + 61s;

    // The user quits it and opens it again with a private window on a
    // blocked site, opens the extension's details at once, and takes longer
    // than the countdown has left to switch the permission on.
    first.reset();
    auto reopened = launch("user", true, {"http://blocked.test/private"}, {"--incognito"});
    const std::string detailsAddress =
        "chrome://extensions/?id=" + std::string(NativeHostInstaller::chromiumExtensionID);
    const std::string details = reopened->open(detailsAddress);
    ASSERT_FALSE(details.empty()) << browserLog("user");
    // Developer mode on, as the user turned it on to load the extension:
    // without it the browser disables an unpacked extension it reloads. The
    // page's own interface exists only once it has loaded, not on the blank
    // page a new tab starts on.
    ASSERT_TRUE(testing::eventually([&] { return reopened->hasLoaded(details, detailsAddress); }, 30s))
        << reopened->address(details);
    const auto developerMode = reopened->evaluate(
        details, "chrome.developerPrivate.updateProfileConfiguration({inDeveloperMode: true})"
                 ".then(() => chrome.developerPrivate.getProfileConfiguration())"
                 ".then(profile => profile.inDeveloperMode)");
    ASSERT_TRUE(developerMode) << developerMode.failure;
    ASSERT_EQ(*developerMode.value, true) << "Developer mode reads off";
    std::string privateTab;
    ASSERT_TRUE(testing::eventually(
        [&] {
            for (const auto& tab : reopened->tabs().value_or(std::vector<testing::HeadlessChromium::Tab>{})) {
                if (tab.url == "http://blocked.test/private") {
                    privateTab = tab.id;
                }
            }
            return !privateTab.empty();
        },
        30s));
    std::this_thread::sleep_until(countdownEnds + 10s);
    ASSERT_FALSE(reopened->hasEnded()) << "closed while the user was on the extension's details";

    // Switched on as the page's own switch does it: the browser stores the
    // permission and reloads the extension, whose bridge goes away and
    // comes back seeing private windows.
    const auto allowed = reopened->evaluate(
        details, "chrome.developerPrivate.updateExtensionConfiguration({extensionId: '" +
                     std::string(NativeHostInstaller::chromiumExtensionID) + "', incognitoAccess: true})");
    ASSERT_TRUE(allowed) << allowed.failure;

    // The private window's blocked page goes to the block page, and the
    // browser stays past the countdown and every wait it could have had. A
    // browser that kept the extension off after its reload ends the wait at
    // once: its bridge can never come back.
    std::string held;
    const bool landed = testing::eventually(
        [&] {
            if (onTheBlockPage(reopened->address(privateTab))) {
                return true;
            }
            held = extensionState(*reopened, details);
            return held.starts_with("DISABLED") && held != "DISABLED (reloading)";
        },
        60s, 100ms);
    EXPECT_EQ(extensionState(*reopened, details), "ENABLED");
    EXPECT_TRUE(landed && onTheBlockPage(reopened->address(privateTab)))
        << reopened->address(privateTab) << "\nthe extension reads " << held << "\n"
        << browserLog("user");
    std::this_thread::sleep_until(countdownEnds + 70s);
    EXPECT_FALSE(reopened->hasEnded());
    EXPECT_TRUE(appRuns());
}

} // namespace
} // namespace halvenmoor
