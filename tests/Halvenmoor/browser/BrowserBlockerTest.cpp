#include "Halvenmoor/browser/BrowserBlocker.h"

#include <filesystem>
#include <sys/stat.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/browser/BrowserViewSource.h"
#include "Halvenmoor/browser/ConnectStepsSheet.h"
#include "Halvenmoor/text/Localized.h"
#include "tests/support/AppScopes.h"
#include "tests/support/Chromium.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeWorkspace.h"

namespace halvenmoor {
namespace {

using testing::FakeClock;

using testing::chromiumID;
const std::string chromeID = "com.google.Chrome";
const std::string firefoxID = "org.mozilla.firefox";

Block websiteBlock(std::string name, std::vector<WebsiteRule> websites) {
    Block block;
    block.name = std::move(name);
    block.websites = std::move(websites);
    block.isEnabled = true;
    return block;
}

// The running apps as the test sets them, and what was asked to quit.

// A blocker over in-memory browsers, a clock the test moves, running apps
// the test sets and user defaults in a temporary file.
class BrowserBlockerTest : public ::testing::Test {
  protected:
    BrowserBlockerTest() : settings(folder.filePath("defaults.ini"), QSettings::IniFormat) {
        BrowserBlocker::Services services;
        services.browsers = browsers;
        services.clock = clock;
        services.workspace = workspace;
        services.defaults = &settings;
        services.discover = [this] { return discovered; };
        services.blockPagePort = [this] { return port; };
        // The scan stops waiting as soon as every probe has answered; the
        // real pause keeps a busy machine's slow script thread in time.
        services.probeWait = std::chrono::milliseconds(100);
        services.connectRetry = std::chrono::milliseconds(1);
        // Started, the loops run once and then stay out of the way.
        services.scanPause = std::chrono::hours(1);
        services.enforcePause = std::chrono::hours(1);
        services.connectAction = [this](const Browser& browser, std::function<void()> done) {
            connectActions.push_back(browser.id);
            done();
        };
        services.setUpCopy = [this](const BrowserInstance& copy) {
            setUps.push_back(copy.browser.id + " " + std::to_string(copy.process.pid) + " after " +
                             std::to_string(connectActions.size()) + " connects, " +
                             std::to_string(blocker->closing().size()) + " closing");
            return answerSetUp(copy);
        };
        services.profileOf = [this](const BrowserInstance& copy) {
            ++profileAsks;
            const auto found = profiles.find(copy.process.pid);
            return found == profiles.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        blocker = std::make_unique<BrowserBlocker>(std::move(services));
        blocker->onBlocked = [this](const BlockedEvent& event) {
            reports.push_back(event.identifier + " in " + event.sourceApp.value_or("?"));
        };
        blocker->onClosing = [this](const BrowserBlocker::Closing& closing) { announced.push_back(closing); };
    }

    // Runs one pass to its end, with the answers of its scripts. A busy
    // machine may take its time, so the wait is in seconds.
    void run(void (BrowserBlocker::*pass)(std::function<void()>)) {
        auto done = std::make_shared<bool>(false);
        (blocker.get()->*pass)([done] { *done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return *done; }, waitLimit));
    }

    static constexpr int waitLimit = 10000; // milliseconds

    // A running copy of a browser, by its main process.
    static BrowserInstance copy(const std::string& id, std::int32_t pid, bool bridged) {
        return {{id, id}, {pid, 1}, BrowserSandbox::none, bridged, true, false};
    }

    void connectRunning(const std::string& id, std::vector<BrowserWindow> windows) {
        browsers->setBrowser(id, {true, true, std::move(windows)});
        workspace->run(id, 100, 1);
    }

    void scanWith(std::vector<Browser> installed, std::vector<Browser> unsupported = {}) {
        discovered = {std::move(installed), std::move(unsupported)};
        run(&BrowserBlocker::scan);
    }

    void block(std::vector<Block> blocks) {
        held = std::move(blocks);
        blocker->setBlocks(BlockRefs(held.begin(), held.end()));
        blocker->applyPolicy();
    }

    // Waits until a connected browser has been given the redirects of the
    // policy just applied, so the calls that follow are the test's own.
    void awaitRedirects(const std::string& id) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return std::ranges::count(browsers->calls(), "setRedirects " + id + " 1") > 0; },
            waitLimit));
    }

    std::vector<std::string> tabs(const std::string& id, std::int64_t window) {
        const auto browser = browsers->browser(id);
        for (const auto& w : browser->windows)
            if (w.id == window)
                return w.tabURLs;
        return {};
    }

    QTemporaryDir folder;
    QSettings settings;
    std::shared_ptr<InMemoryBrowserModel> browsers = std::make_shared<InMemoryBrowserModel>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<testing::FakeWorkspace> workspace = std::make_shared<testing::FakeWorkspace>();
    InstalledBrowsers discovered;
    std::optional<int> port = 47821;
    std::vector<std::string> connectActions;
    std::vector<std::string> reports;
    std::vector<BrowserBlocker::Closing> announced;
    // Every copy set up, with how many connects came before and how many
    // browsers were counted down then, and how each is answered.
    std::vector<std::string> setUps;
    std::function<BrowserBlocker::CopySetUp(const BrowserInstance&)> answerSetUp =
        [](const BrowserInstance&) { return BrowserBlocker::CopySetUp{}; };
    // The profile folder of each copy the system can tell, by pid, and how
    // often it was asked.
    std::map<std::int32_t, std::string> profiles;
    int profileAsks = 0;
    std::vector<Block> held; // the blocks the enforcement pass would read
    std::unique_ptr<BrowserBlocker> blocker;
};

TEST_F(BrowserBlockerTest, ScanFindsBrowsersAndWhetherTheyAreConnected) {
    settings.setValue(QString::fromStdString("browserConnected." + chromeID), true);
    connectRunning(chromiumID, {});
    browsers->setBrowser(firefoxID, {true, false, {}});
    browsers->setBrowser("com.brave.Browser", {true, false, {}});
    workspace->run("com.brave.Browser", 200, 1);
    scanWith({{"com.brave.Browser", "Brave"}, {chromeID, "Chrome"}, {chromiumID, "Chromium"}});

    EXPECT_TRUE(blocker->checked());
    EXPECT_EQ(blocker->running(), (std::set<std::string>{chromiumID, "com.brave.Browser"}));
    // Chrome is not running: it keeps what the defaults remembered.
    EXPECT_EQ(blocker->access(), (std::map<std::string, BrowserBlocker::Access>{
                                     {chromeID, BrowserBlocker::Access::connected},
                                     {chromiumID, BrowserBlocker::Access::connected},
                                     {"com.brave.Browser", BrowserBlocker::Access::denied}}));
    EXPECT_TRUE(settings.value(QString::fromStdString("browserConnected." + chromiumID)).toBool());
    EXPECT_TRUE(settings.value("browserEverConnected").toBool());

    // A second scan within 30 seconds keeps the lists, even with a new browser.
    discovered.installed.push_back({"com.vivaldi.Vivaldi", "Vivaldi"});
    clock->advance(29);
    run(&BrowserBlocker::scan);
    EXPECT_EQ(blocker->installed().size(), 3u);
    clock->advance(2);
    run(&BrowserBlocker::scan);
    EXPECT_EQ(blocker->installed().size(), 4u);
}

TEST_F(BrowserBlockerTest, AScanThatConfirmsWhatIsKnownChangesNothing) {
    connectRunning(chromiumID, {});
    scanWith({{chromiumID, "Chromium"}});
    settings.sync();
    const auto file = std::filesystem::path(settings.fileName().toStdString());
    const auto inode = [&] {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
    };
    const auto written = inode();
    ASSERT_NE(written, 0u);

    // The browser answers as before: no redraw, and the defaults file is
    // not saved again (a save replaces the file).
    QSignalSpy changes(blocker.get(), &BrowserBlocker::changed);
    run(&BrowserBlocker::scan);
    settings.sync();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(inode(), written);
    EXPECT_EQ(blocker->access().at(chromiumID), BrowserBlocker::Access::connected);
}

TEST_F(BrowserBlockerTest, RedirectsBlockedTabsToTheBlockPageAndReportsEachSiteOnce) {
    connectRunning(chromiumID, {{11, false, "normal", {"https://ok.test/"}},
                                {22, false, "normal", {"a", "https://bad.test/x", "https://bad.test/y"}}});
    scanWith({{chromiumID, "Chromium"}});
    blocker->opensLeft = [](const std::string& name) {
        return name == "Focus" ? std::optional<int>(2) : std::nullopt;
    };

    // Nothing to enforce: no browser is even asked.
    browsers->clearCalls();
    run(&BrowserBlocker::enforce);
    EXPECT_TRUE(browsers->calls().empty());

    block({websiteBlock("Focus", {{"bad.test", false}})});
    run(&BrowserBlocker::enforce);
    const std::string page = "http://127.0.0.1:47821/?site=bad.test&block=Focus&opens=2";
    EXPECT_EQ(tabs(chromiumID, 22), (std::vector<std::string>{"a", page, page}));
    EXPECT_EQ(tabs(chromiumID, 11), std::vector<std::string>{"https://ok.test/"});
    EXPECT_EQ(reports, std::vector<std::string>{"bad.test in " + chromiumID});
    EXPECT_EQ(browsers->calls(), (std::vector<std::string>{
                                     "setRedirects " + chromiumID + " 1",
                                     "windows " + chromiumID,
                                     "windows " + chromiumID,
                                     "setTabURL " + chromiumID + " 22 1 " + page,
                                     "windows " + chromiumID,
                                     "setTabURL " + chromiumID + " 22 2 " + page,
                                 }));

    // Without the block page server, blocked tabs go to a blank page.
    port.reset();
    browsers->setBrowser(chromiumID, {true, true, {{5, false, "normal", {"https://bad.test/"}}}});
    run(&BrowserBlocker::enforce);
    EXPECT_EQ(tabs(chromiumID, 5), std::vector<std::string>{"about:blank"});
}

TEST_F(BrowserBlockerTest, BrowsersAreGivenWhatTheHostAloneBlocksAndItsNewsAtOnce) {
    connectRunning(chromiumID, {{1, false, "normal", {"https://ok.test/"}}});
    scanWith({{chromiumID, "Chromium"}});
    blocker->opensLeft = [](const std::string&) { return std::optional<int>(2); };
    browsers->clearCalls();

    block({websiteBlock("Focus", {{"bad.test", false}, {"open.bad.test", true}, {"ok.test/news", false}})});
    const std::vector<BrowserRedirect> focus{{{"bad.test"},
                                              {"localhost", "127.0.0.1", "halvenmoor.app", "open.bad.test"},
                                              "http://127.0.0.1:47821/?site=",
                                              "&block=Focus&opens=2"}};
    ASSERT_TRUE(QTest::qWaitFor([&] { return browsers->redirects(chromiumID) == focus; }, waitLimit));

    // Given again only when they change or their lease needs renewing.
    run(&BrowserBlocker::enforce);
    clock->advance(6);
    run(&BrowserBlocker::enforce);
    EXPECT_EQ(std::ranges::count(browsers->calls(), "setRedirects " + chromiumID + " 1"), 2);

    // A policy change reaches the browser before anything the next pass
    // sends, so a tab sent back to a site just opened meets no old redirect.
    browsers->clearCalls();
    block({websiteBlock("Later", {{"other.test", false}})});
    blocker->enforce();
    ASSERT_TRUE(QTest::qWaitFor([&] { return browsers->calls().size() >= 2; }, waitLimit));
    EXPECT_EQ(browsers->calls().front(), "setRedirects " + chromiumID + " 1");
    EXPECT_EQ(browsers->redirects(chromiumID).at(0).hosts, std::vector<std::string>{"other.test"});

    // With the block page down, the browser sends nothing anywhere itself.
    port.reset();
    block({websiteBlock("Focus", {{"bad.test", false}})});
    ASSERT_TRUE(QTest::qWaitFor([&] { return browsers->redirects(chromiumID).empty(); }, waitLimit));

    // A navigation the browser names is reported at once when blocked (the
    // browser may have sent it to the block page before any look saw it),
    // once however often it is named.
    port = 47821;
    for (int i = 0; i < 3; ++i)
        blocker->navigationStarted(chromiumID, "https://www.bad.test/feed");
    blocker->navigationStarted(chromiumID, "https://ok.test/");
    blocker->navigationStarted(chromiumID, "");
    EXPECT_EQ(reports, std::vector<std::string>{"www.bad.test in " + chromiumID});
}

// The enforcement pass hands over the blocks whatever changed; the same
// blocks keep the policy, and any change to one of them takes effect.
TEST_F(BrowserBlockerTest, TheSameBlocksKeepThePolicyAndAChangedOneTakesEffect) {
    connectRunning(chromiumID, {{1, false, "normal", {"https://ok.test/"}}});
    scanWith({{chromiumID, "Chromium"}});
    const auto hosts = [&] {
        const auto given = browsers->redirects(chromiumID);
        return given.empty() ? std::vector<std::string>{} : given.front().hosts;
    };
    block({websiteBlock("Focus", {{"bad.test", false}})});
    ASSERT_TRUE(QTest::qWaitFor([&] { return hosts() == std::vector<std::string>{"bad.test"}; }, waitLimit));

    browsers->clearCalls();
    block({websiteBlock("Focus", {{"bad.test", false}})});
    run(&BrowserBlocker::enforce);
    EXPECT_EQ(std::ranges::count(browsers->calls(), "setRedirects " + chromiumID + " 1"), 0);
    EXPECT_EQ(hosts(), std::vector<std::string>{"bad.test"});

    block({websiteBlock("Focus", {{"bad.test", false}, {"worse.test", false}})});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return hosts() == (std::vector<std::string>{"bad.test", "worse.test"});
        },
        waitLimit));
    block({websiteBlock("Focus", {{"bad.test", false}, {"worse.test", true}})});
    EXPECT_TRUE(QTest::qWaitFor([&] { return hosts() == std::vector<std::string>{"bad.test"}; }, waitLimit));
    block({});
    EXPECT_TRUE(QTest::qWaitFor([&] { return browsers->redirects(chromiumID).empty(); }, waitLimit));
    EXPECT_FALSE(blocker->hasSiteRules());
}

TEST_F(BrowserBlockerTest, ClosesPrivateWindowsOnlyWhenAskedWhileAdultContentIsBlocked) {
    auto windows = std::vector<BrowserWindow>{{1, true, "incognito", {"a"}},
                                              {2, false, "normal", {"b"}},
                                              {3, true, "incognito", {"c"}},
                                              {4, true, "incognito", {"d"}}};
    connectRunning(chromeID, windows);
    scanWith({{chromeID, "Chrome"}});
    Block adult = websiteBlock("Clean", {});
    adult.presets = {PresetID::adult};
    block({adult});

    run(&BrowserBlocker::enforce);
    EXPECT_EQ(browsers->browser(chromeID)->windows.size(), 4u);

    settings.setValue("closesPrivateWindows", true);
    run(&BrowserBlocker::enforce);
    EXPECT_EQ(browsers->browser(chromeID)->windows.size(), 1u);
    EXPECT_EQ(reports, std::vector<std::string>{"Private window in " + chromeID});
}

TEST_F(BrowserBlockerTest, ABrowserThatTimedOutRestsTwoSecondsWhateverTheWallClockDoes) {
    connectRunning(chromiumID, {{1, false, "normal", {"https://bad.test/"}}});
    scanWith({{chromiumID, "Chromium"}});
    block({websiteBlock("Focus", {{"bad.test", false}})});
    awaitRedirects(chromiumID);

    browsers->failNextCall(chromiumID, BrowserFailure::timedOut);
    run(&BrowserBlocker::enforce);
    EXPECT_TRUE(blocker->isResting(chromiumID));
    EXPECT_EQ(tabs(chromiumID, 1), std::vector<std::string>{"https://bad.test/"});

    clock->advance(1);
    browsers->clearCalls();
    run(&BrowserBlocker::enforce);
    EXPECT_TRUE(browsers->calls().empty());

    // The wall clock is set back an hour; two seconds have still passed.
    clock->set(clock->now() - 3600);
    clock->advance(1.1);
    EXPECT_FALSE(blocker->isResting(chromiumID));
    run(&BrowserBlocker::enforce);
    EXPECT_NE(tabs(chromiumID, 1).front().find("127.0.0.1"), std::string::npos);
}

TEST_F(BrowserBlockerTest, ABrowserThatRefusesIsRecordedAsDenied) {
    connectRunning(chromiumID, {{1, false, "normal", {"https://bad.test/"}}});
    scanWith({{chromiumID, "Chromium"}});
    block({websiteBlock("Focus", {{"bad.test", false}})});
    browsers->setBrowser(chromiumID, {true, false, {}});
    run(&BrowserBlocker::enforce);
    EXPECT_EQ(blocker->access().at(chromiumID), BrowserBlocker::Access::denied);
    EXPECT_FALSE(settings.value(QString::fromStdString("browserConnected." + chromiumID)).toBool());
}

TEST_F(BrowserBlockerTest, RewritesSearchesUntilThePageKeepsFightingBack) {
    const std::string search = "https://www.google.com/search?q=cats";
    const std::string safe = "https://www.google.com/search?q=cats&safe=active";
    connectRunning(chromiumID, {{1, false, "normal", {search}}});
    scanWith({{chromiumID, "Chromium"}});
    Block safeBlock = websiteBlock("Safe", {});
    safeBlock.safeSearch = true;
    block({safeBlock});

    auto pageAnswersWithTheUnsafeSearch = [&] {
        browsers->setBrowser(chromiumID, {true, true, {{1, false, "normal", {search}}}});
    };
    for (int rewrite = 0; rewrite < 4; ++rewrite) {
        run(&BrowserBlocker::enforce);
        EXPECT_EQ(tabs(chromiumID, 1), std::vector<std::string>{safe}) << rewrite;
        pageAnswersWithTheUnsafeSearch();
        clock->advance(1);
        run(&BrowserBlocker::enforce); // too soon: skipped
        EXPECT_EQ(tabs(chromiumID, 1), std::vector<std::string>{search});
        clock->advance(2.5);
    }
    run(&BrowserBlocker::enforce);
    EXPECT_EQ(tabs(chromiumID, 1).front(), "http://127.0.0.1:47821/?site=www.google.com&block=SafeSearch");
    EXPECT_TRUE(reports.empty());
}

TEST_F(BrowserBlockerTest, CountsDownAndQuitsBrowsersItCantReadWhileWebsitesAreLocked) {
    settings.setValue("browserEverConnected", true);
    connectRunning(chromiumID, {});
    browsers->setBrowser(firefoxID, {true, false, {}, {copy(firefoxID, 300, false)}});
    browsers->setBrowser(chromeID, {true, false, {}, {copy(chromeID, 400, false)}});
    scanWith({{chromeID, "Chrome"}, {chromiumID, "Chromium"}}, {{firefoxID, "Firefox"}});

    blocker->closeUnconnected();
    EXPECT_TRUE(blocker->closing().empty()) << "nothing is locked";

    blocker->locked = true;
    blocker->closeUnconnected();
    using Closing = BrowserBlocker::Closing;
    using Lacks = BrowserClosingCopy::Lacks;
    const std::vector<Closing> expected{{{chromeID, "Chrome"}, 60, true, {{"", Lacks::extension}}, 1},
                                        {{firefoxID, "Firefox"}, 60, false, {{"", Lacks::extension}}, 1}};
    EXPECT_EQ(blocker->closing(), expected);
    EXPECT_EQ(announced, expected);

    clock->advance(30);
    // Chrome is being connected: its countdown stands still.
    blocker->connectBrowser({chromeID, "Chrome"});
    EXPECT_EQ(blocker->connecting(), chromeID);
    blocker->closeUnconnected();
    clock->advance(30);
    blocker->closeUnconnected();
    EXPECT_EQ(blocker->closing().at(0).seconds, 30);
    EXPECT_EQ(workspace->quits(), std::vector<std::string>{"terminate " + firefoxID + " 300"});
    EXPECT_EQ(announced.size(), 2u);

    clock->advance(8);
    blocker->closeUnconnected();
    EXPECT_EQ(workspace->quits().size(), 1u);
    clock->advance(0.5);
    blocker->closeUnconnected();
    EXPECT_EQ(workspace->quits().back(), "force " + firefoxID + " 300");
}

TEST_F(BrowserBlockerTest, EachCopyOfABrowserCountsOnItsOwn) {
    // The user's Chromium is connected; a second one, started with a
    // profile of its own, has no extension.
    browsers->setBrowser(chromiumID, {true,
                                      true,
                                      {{1, false, "normal", {"https://bad.test/"}}},
                                      {copy(chromiumID, 10, true), copy(chromiumID, 20, false)}});
    scanWith({{chromiumID, "Chromium"}});
    block({websiteBlock("Focus", {{"bad.test", false}})});
    EXPECT_EQ(blocker->access().at(chromiumID), BrowserBlocker::Access::denied);
    EXPECT_TRUE(blocker->anyConnected());
    EXPECT_TRUE(settings.value("browserEverConnected").toBool());
    EXPECT_EQ(blocker->warning(),
              QStringLiteral("Chromium isn't connected, so websites aren't blocked there."));

    // The connected copy is enforced all the same.
    run(&BrowserBlocker::enforce);
    EXPECT_EQ(tabs(chromiumID, 1),
              std::vector<std::string>{"http://127.0.0.1:47821/?site=bad.test&block=Focus"});

    // While websites are locked, only the copy without the extension goes,
    // named by the profile folder it holds: unknown at first, it is asked
    // again until it is told.
    blocker->locked = true;
    blocker->closeUnconnected();
    ASSERT_EQ(blocker->closing().size(), 1u);
    EXPECT_TRUE(blocker->closing()[0].canConnect);
    EXPECT_EQ(blocker->closing()[0].copies,
              (std::vector<BrowserClosingCopy>{{"", BrowserClosingCopy::Lacks::extension}}));
    EXPECT_EQ(blocker->closing()[0].runningCopies, 2u);
    profiles = {{10, "/home/sam/.config/chromium"}, {20, "/tmp/chromium-work"}};
    const int asked = profileAsks;
    blocker->closeUnconnected();
    EXPECT_EQ(
        blocker->closing()[0].copies,
        (std::vector<BrowserClosingCopy>{{"/tmp/chromium-work", BrowserClosingCopy::Lacks::extension}}));
    // Once told, a copy's folder is remembered.
    blocker->closeUnconnected();
    EXPECT_EQ(profileAsks, asked + 2);
    clock->advance(60);
    blocker->closeUnconnected();
    EXPECT_EQ(workspace->quits(), std::vector<std::string>{"terminate " + chromiumID + " 20"});

    // Both copies connected: the browser is.
    browsers->setBrowser(chromiumID,
                         {true, true, {}, {copy(chromiumID, 10, true), copy(chromiumID, 20, true)}});
    clock->advance(40);
    run(&BrowserBlocker::scan);
    EXPECT_EQ(blocker->access().at(chromiumID), BrowserBlocker::Access::connected);
    EXPECT_EQ(blocker->warning(), std::nullopt);
}

TEST_F(BrowserBlockerTest, ABrowserThatCantBeReadWhileLockedSaysWhy) {
    struct Case {
        const char* name;
        BrowserInstance copy;
        bool locked;
        BrowserBlocker::Access access;
        std::vector<BrowserBlocker::Limited> limits;
    };
    auto hidden = copy(chromeID, 10, true);
    hidden.privateWindows = false;
    auto flatpak = copy(chromeID, 10, false);
    flatpak.sandbox = BrowserSandbox::flatpak;
    auto snap = copy(chromeID, 10, false);
    snap.sandbox = BrowserSandbox::snap;
    using Access = BrowserBlocker::Access;
    using Limit = BrowserBlocker::Limit;
    const Browser named{chromeID, "Chrome"};
    const std::vector<Case> cases{
        {"private windows hidden, nothing locked", hidden, false, Access::connected, {}},
        {"private windows hidden while locked",
         hidden,
         true,
         Access::denied,
         {{named, Limit::privateWindows}}},
        {"a Flatpak", flatpak, false, Access::denied, {{named, Limit::flatpak}}},
        {"a Snap while locked", snap, true, Access::denied, {{named, Limit::snap}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        browsers->setBrowser(chromeID, {true, test.copy.bridged, {}, {test.copy}});
        blocker->locked = test.locked;
        clock->advance(40);
        scanWith({named});
        EXPECT_EQ(blocker->access().at(chromeID), test.access);
        EXPECT_EQ(blocker->limits(), test.limits);
    }
}

TEST_F(BrowserBlockerTest, ABrowserThatSaysSomethingChangedIsEnforcedAtOnce) {
    connectRunning(chromiumID, {{1, false, "normal", {"https://ok.test/"}}});
    scanWith({{chromiumID, "Chromium"}});
    block({websiteBlock("Focus", {{"bad.test", false}})});
    awaitRedirects(chromiumID);
    browsers->clearCalls();

    // Five words in a row while the first pass runs: one more pass, not five.
    for (int i = 0; i < 5; ++i)
        blocker->enforceSoon(chromiumID);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return browsers->calls() == std::vector<std::string>(2, "windows " + chromiumID); },
        waitLimit));
    QTest::qWait(100);
    EXPECT_EQ(browsers->calls().size(), 2u);

    // Started, the blocker hears the browser itself; its loop is far off.
    blocker->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return blocker->checked(); }, waitLimit));
    browsers->setBrowser(chromiumID, {true, true, {{1, false, "normal", {"https://bad.test/now"}}}});
    browsers->announce(chromiumID);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tabs(chromiumID, 1).front().starts_with("http://127.0.0.1"); },
                                waitLimit));
}

TEST_F(BrowserBlockerTest, ConnectingRunsTheConnectActionAndRecordsTheAnswer) {
    browsers->setBrowser(chromeID, {true, false, {}});
    workspace->run(chromeID, 400, 1);
    scanWith({{chromeID, "Chrome"}});
    blocker->connectBrowser({chromeID, "Chrome"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !blocker->connecting(); }, waitLimit));
    EXPECT_EQ(connectActions, std::vector<std::string>{chromeID});
    EXPECT_EQ(blocker->access().at(chromeID), BrowserBlocker::Access::denied);
    EXPECT_FALSE(blocker->notes().at(chromeID).isEmpty());

    browsers->setBrowser(chromeID, {true, true, {}});
    blocker->connectBrowser({chromeID, "Chrome"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !blocker->connecting(); }, waitLimit));
    EXPECT_EQ(blocker->access().at(chromeID), BrowserBlocker::Access::connected);
    EXPECT_FALSE(blocker->notes().contains(chromeID));

    // A browser that doesn't run: the user is told to start it.
    browsers->removeBrowser(chromeID);
    blocker->connectBrowser({chromeID, "Chrome"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !blocker->connecting(); }, waitLimit));
    EXPECT_EQ(blocker->notes().at(chromeID), QStringLiteral("Start Chrome, then connect it again."));

    // The note reads in the language of the moment, and so does what the
    // views are shown of it.
    std::unique_ptr<BrowserViewSource> source(BrowserViewSource::following(*blocker));
    {
        testing::LanguageScope arabic(AppLanguage::Choice::arabic);
        const QString worded =
            localized(QStringLiteral("Start %@, then connect it again."), {QStringLiteral("Chrome")});
        EXPECT_NE(worded, QStringLiteral("Start Chrome, then connect it again."));
        EXPECT_EQ(blocker->notes().at(chromeID), worded);
        EXPECT_EQ(source->state().notes.at(chromeID), worded);
    }
    EXPECT_EQ(source->state().notes.at(chromeID), QStringLiteral("Start Chrome, then connect it again."));
}

TEST_F(BrowserBlockerTest, ACopyIsSetUpAsItIsFirstSeenBeforeItIsCountedDown) {
    using Answer = BrowserBlocker::CopySetUp::Answer;
    settings.setValue("browserEverConnected", true);
    browsers->setBrowser(chromiumID, {true, true, {}, {copy(chromiumID, 10, true)}});
    scanWith({{chromiumID, "Chromium"}});
    blocker->locked = true;
    blocker->closeUnconnected();
    EXPECT_TRUE(setUps.empty()) << "a copy that is read needs nothing";

    // A copy started with a profile of its own: set up in the very pass
    // that first sees it, before it is counted down, and once.
    browsers->setBrowser(chromiumID,
                         {true, true, {}, {copy(chromiumID, 10, true), copy(chromiumID, 20, false)}});
    run(&BrowserBlocker::scan);
    blocker->closeUnconnected();
    EXPECT_EQ(setUps, std::vector<std::string>{chromiumID + " 20 after 0 connects, 0 closing"});
    EXPECT_EQ(blocker->closing().size(), 1u);
    blocker->closeUnconnected();
    EXPECT_EQ(setUps.size(), 1u);

    // A copy whose folder isn't ready is asked again on every pass for half
    // a minute, then given up on with a note; one that fails gets its note
    // at once.
    using Failure = BrowserBlocker::CopySetUp::Failure;
    const Failure notHeld{Failure::Kind::profile, "/tmp/starting", {}, Failure::Refusal::notHeld};
    const Failure refused{Failure::Kind::profile, "/srv/shared", "Operation not permitted",
                          Failure::Refusal::notYours};
    answerSetUp = [&](const BrowserInstance& copy) {
        return copy.process.pid == 30 ? BrowserBlocker::CopySetUp{Answer::later, notHeld}
                                      : BrowserBlocker::CopySetUp{Answer::failed, refused};
    };
    const QString name = QStringLiteral("Chromium");
    browsers->setBrowser(chromiumID,
                         {true, true, {}, {copy(chromiumID, 10, true), copy(chromiumID, 30, false)}});
    for (int pass = 0; pass < 3; ++pass) {
        blocker->closeUnconnected();
        EXPECT_FALSE(blocker->notes().contains(chromiumID)) << pass;
        clock->advance(10);
    }
    blocker->closeUnconnected();
    EXPECT_EQ(blocker->notes().at(chromiumID), ConnectSteps::failureText(notHeld, name));
    blocker->closeUnconnected();
    EXPECT_EQ(std::ranges::count(setUps, chromiumID + " 30 after 0 connects, 1 closing"), 4);
    EXPECT_EQ(setUps.size(), 5u);

    browsers->setBrowser(chromiumID,
                         {true, true, {}, {copy(chromiumID, 10, true), copy(chromiumID, 40, false)}});
    blocker->closeUnconnected();
    EXPECT_EQ(blocker->notes().at(chromiumID), ConnectSteps::failureText(refused, name));
    EXPECT_EQ(setUps.size(), 6u);
}

// A copy whose profile folder was left alone stays refused whatever the user
// adds to the browser: Fix keeps saying why, not what to add.
TEST_F(BrowserBlockerTest, WhyACopysFolderWasLeftAloneOutlastsFix) {
    using Answer = BrowserBlocker::CopySetUp::Answer;
    using Failure = BrowserBlocker::CopySetUp::Failure;
    const Failure failure{Failure::Kind::profile, "/srv/shared", "Operation not permitted",
                          Failure::Refusal::notYours};
    const QString why = ConnectSteps::failureText(failure, QStringLiteral("Chromium"));
    answerSetUp = [&](const BrowserInstance&) { return BrowserBlocker::CopySetUp{Answer::failed, failure}; };
    browsers->setBrowser(chromiumID, {true, false, {}, {copy(chromiumID, 20, false)}});
    scanWith({{chromiumID, "Chromium"}});
    EXPECT_EQ(blocker->access().at(chromiumID), BrowserBlocker::Access::denied);
    EXPECT_EQ(blocker->notes().at(chromiumID), why);

    blocker->connectBrowser({chromiumID, "Chromium"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !blocker->connecting(); }, waitLimit));
    EXPECT_EQ(blocker->access().at(chromiumID), BrowserBlocker::Access::denied);
    EXPECT_EQ(blocker->notes().at(chromiumID), why);
    clock->advance(40);
    run(&BrowserBlocker::scan);
    EXPECT_EQ(blocker->notes().at(chromiumID), why);

    // The folder put right: the next Fix sets the copy up and the hint is
    // the usual one again.
    answerSetUp = [](const BrowserInstance&) { return BrowserBlocker::CopySetUp{}; };
    blocker->connectBrowser({chromiumID, "Chromium"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !blocker->connecting(); }, waitLimit));
    EXPECT_EQ(
        blocker->notes().at(chromiumID),
        QStringLiteral("Add Halven Moor's extension to Chromium as the steps show, then connect it again."));
}

// Every place reads one account of a browser: a copy whose folder was left
// alone is that, not a copy without the extension, in the accounts and the
// countdown alike; once the browser quits its last account stays for its row.
TEST_F(BrowserBlockerTest, AccountsSayWhatEachCopyLacksAndOutliveTheBrowser) {
    using Answer = BrowserBlocker::CopySetUp::Answer;
    using Failure = BrowserBlocker::CopySetUp::Failure;
    using Lacks = BrowserClosingCopy::Lacks;
    const Failure failure{Failure::Kind::profile, "/srv/shared", "Operation not permitted",
                          Failure::Refusal::othersCanWrite};
    answerSetUp = [&](const BrowserInstance& copy) {
        return copy.process.pid == 20 ? BrowserBlocker::CopySetUp{Answer::failed, failure}
                                      : BrowserBlocker::CopySetUp{};
    };
    settings.setValue("browserEverConnected", true);
    auto hidden = copy(chromiumID, 30, true);
    hidden.privateWindows = false;
    browsers->setBrowser(chromiumID,
                         {true, true, {}, {copy(chromiumID, 10, true), copy(chromiumID, 20, false), hidden}});
    profiles = {{10, "/home/sam/.config/chromium"}, {20, "/srv/shared"}, {30, "/tmp/work"}};
    scanWith({{chromiumID, "Chromium"}});
    blocker->setLocked(true);
    blocker->closeUnconnected();

    const std::vector<BrowserClosingCopy> unread{{"/srv/shared", Lacks::folder, failure},
                                                 {"/tmp/work", Lacks::privateWindows}};
    ASSERT_EQ(blocker->accounts().size(), 1u);
    EXPECT_EQ(blocker->accounts()[0], (BrowserAccount{{chromiumID, "Chromium"}, unread, 3}));
    EXPECT_EQ(blocker->accounts()[0].fix(), BrowserAccount::Fix::retryFolder);
    ASSERT_EQ(blocker->closing().size(), 1u);
    EXPECT_EQ(blocker->closing()[0].copies, unread);
    EXPECT_FALSE(blocker->readWhileLocked(chromiumID));

    // It quits: no account while it doesn't run, but its row still knows,
    // and the folder's note, which spoke of a running copy, goes.
    EXPECT_TRUE(blocker->notes().contains(chromiumID));
    browsers->removeBrowser(chromiumID);
    blocker->closeUnconnected();
    EXPECT_TRUE(blocker->accounts().empty());
    EXPECT_FALSE(blocker->notes().contains(chromiumID));
    ASSERT_TRUE(blocker->lastAccounts().contains(chromiumID));
    EXPECT_EQ(blocker->lastAccounts().at(chromiumID).copies, unread);

    // Back, read in every window: nothing to say, then or since.
    browsers->setBrowser(chromiumID, {true, true, {}, {copy(chromiumID, 40, true)}});
    blocker->closeUnconnected();
    EXPECT_TRUE(blocker->accounts().empty());
    EXPECT_TRUE(blocker->lastAccounts().empty());
    EXPECT_TRUE(blocker->readWhileLocked(chromiumID));
}

// The button does what the account says: sets up again a folder put right
// (no generic steps), opens the extension's details where private windows are
// hidden, and connects a browser that lacks its extension.
TEST_F(BrowserBlockerTest, FixDoesWhatTheAccountCallsFor) {
    using Answer = BrowserBlocker::CopySetUp::Answer;
    using Failure = BrowserBlocker::CopySetUp::Failure;
    const Failure failure{Failure::Kind::profile, "/srv/shared", "Operation not permitted",
                          Failure::Refusal::othersCanWrite};
    answerSetUp = [&](const BrowserInstance&) { return BrowserBlocker::CopySetUp{Answer::failed, failure}; };
    browsers->setBrowser(chromiumID,
                         {true, true, {}, {copy(chromiumID, 10, true), copy(chromiumID, 20, false)}});
    scanWith({{chromiumID, "Chromium"}});
    setUps.clear();

    // The folder put right: set up again, and the copy now only lacks what
    // it lacks elsewhere.
    answerSetUp = [](const BrowserInstance&) { return BrowserBlocker::CopySetUp{}; };
    blocker->fixBrowser({chromiumID, "Chromium"});
    EXPECT_EQ(setUps, std::vector<std::string>{chromiumID + " 20 after 0 connects, 0 closing"});
    EXPECT_TRUE(connectActions.empty()) << "no generic steps";
    ASSERT_EQ(blocker->accounts().size(), 1u);
    EXPECT_EQ(blocker->accounts()[0].fix(), BrowserAccount::Fix::connect);
    EXPECT_FALSE(blocker->notes().contains(chromiumID));

    // Lacking its extension: connected as Connect does it.
    blocker->fixBrowser({chromiumID, "Chromium"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !blocker->connecting(); }, waitLimit));
    EXPECT_EQ(connectActions, std::vector<std::string>{chromiumID});

    // Connected in both copies, one of which hides its private windows: its
    // details open there, and only there.
    auto hidden = copy(chromiumID, 20, true);
    hidden.privateWindows = false;
    browsers->setBrowser(chromiumID, {true, true, {}, {copy(chromiumID, 10, true), hidden}});
    run(&BrowserBlocker::scan);
    browsers->clearCalls();
    blocker->fixBrowser({chromiumID, "Chromium"});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::ranges::count(browsers->calls(), "showExtensionDetails " + chromiumID + " 20") == 1;
        },
        waitLimit));
    EXPECT_EQ(
        std::ranges::count_if(browsers->calls(),
                              [](const std::string& call) { return call.starts_with("showExtension"); }),
        1);
    EXPECT_EQ(connectActions.size(), 1u);
}

// The sample site opens in the copy that is read, whatever its profile;
// with none read, the caller opens it some other way.
TEST_F(BrowserBlockerTest, OpensAnAddressInTheCopyThatIsRead) {
    auto hidden = copy(chromiumID, 10, true);
    hidden.privateWindows = false;
    browsers->setBrowser(chromiumID,
                         {true, true, {}, {copy(chromiumID, 5, false), hidden, copy(chromiumID, 20, true)}});
    scanWith({{chromiumID, "Chromium"}});
    browsers->clearCalls();
    EXPECT_TRUE(blocker->openInReadCopy(chromiumID, "https://www.instagram.com/"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browsers->calls().empty(); }, waitLimit));
    EXPECT_EQ(browsers->calls(),
              std::vector<std::string>{"openTab " + chromiumID + " 20 https://www.instagram.com/"});

    browsers->setBrowser(chromiumID, {true, false, {}, {copy(chromiumID, 5, false)}});
    EXPECT_FALSE(blocker->openInReadCopy(chromiumID, "https://www.instagram.com/"));
    EXPECT_FALSE(blocker->openInReadCopy(chromeID, "https://www.instagram.com/"));
}

// A lock started while a browser runs must leave it open: a browser read in
// every copy, private windows too, is ready; one that hides them isn't, and
// keeps any other from counting as ready meanwhile.
TEST_F(BrowserBlockerTest, ABrowserIsReadyForALockOnlyWhenALockLeavesItOpen) {
    auto hidden = copy(chromiumID, 10, true);
    hidden.privateWindows = false;
    browsers->setBrowser(chromiumID, {true, true, {}, {hidden}});
    scanWith({{chromiumID, "Chromium"}});
    blocker->closeUnconnected();
    EXPECT_TRUE(blocker->hidesPrivateWindows());
    EXPECT_FALSE(blocker->readyForALock());

    browsers->setBrowser(chromiumID, {true, true, {}, {copy(chromiumID, 10, true)}});
    blocker->closeUnconnected();
    EXPECT_FALSE(blocker->hidesPrivateWindows());
    EXPECT_EQ(blocker->readyForALock(), std::optional<Browser>(Browser{chromiumID, "Chromium"}));
}

TEST_F(BrowserBlockerTest, ConnectingSetsUpEveryRunningCopyOfThatBrowserAgain) {
    browsers->setBrowser(chromiumID, {true, false, {}, {copy(chromiumID, 20, false)}});
    browsers->setBrowser(chromeID, {true, false, {}, {copy(chromeID, 30, false)}});
    scanWith({{chromiumID, "Chromium"}, {chromeID, "Chrome"}});
    EXPECT_EQ(setUps, (std::vector<std::string>{chromeID + " 30 after 0 connects, 0 closing",
                                                chromiumID + " 20 after 0 connects, 0 closing"}));
    setUps.clear();
    // The user connects Chromium after this copy was first seen: the copy is
    // set up again once the action has set up the browser's own folder.
    blocker->connectBrowser({chromiumID, "Chromium"});
    EXPECT_EQ(setUps, std::vector<std::string>{chromiumID + " 20 after 1 connects, 0 closing"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !blocker->connecting(); }, waitLimit));
}

TEST_F(BrowserBlockerTest, WarnsWhyWebsitesArentBlocked) {
    EXPECT_FALSE(blocker->warning());
    browsers->setBrowser(chromeID, {true, false, {}});
    workspace->run(chromeID, 400, 1);
    scanWith({{chromeID, "Chrome"}, {chromiumID, "Chromium"}, {"com.brave.Browser", "Brave"}});
    EXPECT_FALSE(blocker->warning()) << "nothing to block";

    block({websiteBlock("Focus", {{"bad.test", false}})});
    EXPECT_EQ(blocker->warning(), QStringLiteral("No browser is connected, so websites aren't blocked."));

    connectRunning(chromiumID, {});
    browsers->setBrowser("com.brave.Browser", {true, false, {}});
    workspace->run("com.brave.Browser", 500, 1);
    clock->advance(40);
    run(&BrowserBlocker::scan);
    EXPECT_EQ(blocker->warning(),
              QStringLiteral("Chrome and Brave aren't connected, so websites aren't blocked there."));
    port.reset();
    EXPECT_EQ(
        blocker->warning(),
        QStringLiteral(
            "The block page couldn't start, so blocked sites open as blank pages. Reopen Halven Moor."));
}

// What the home screen says while a lock runs: a browser that opens is
// closed, and one whose extension reads only its normal windows is connected.
TEST_F(BrowserBlockerTest, TheStatusLineSaysWhatALockDoesToBrowsers) {
    // Chromium was connected once, and closed by an earlier countdown.
    settings.setValue(QString::fromStdString("browserConnected." + chromiumID), false);
    settings.setValue("browserEverConnected", true);
    scanWith({{chromiumID, "Chromium"}});
    block({websiteBlock("Focus", {{"bad.test", false}})});
    EXPECT_EQ(blocker->warning(), QStringLiteral("No browser is connected, so websites aren't blocked."));

    QSignalSpy changed(blocker.get(), &BrowserBlocker::changed);
    blocker->setLocked(true);
    EXPECT_EQ(changed.count(), 1) << "what the views say changed";
    blocker->setLocked(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(blocker->closesUnconnected());
    EXPECT_EQ(blocker->warning(), QStringLiteral("No browser is connected, so Halven Moor closes any browser "
                                                 "that opens while websites are locked."));

    // Reopened with its extension, which may not see private windows.
    auto normalOnly = copy(chromiumID, 10, true);
    normalOnly.privateWindows = false;
    browsers->setBrowser(chromiumID,
                         {true, true, {{1, false, "normal", {"https://bad.test/"}}}, {normalOnly}});
    workspace->run(chromiumID, 10, 1);
    clock->advance(40);
    run(&BrowserBlocker::scan);
    EXPECT_EQ(blocker->access().at(chromiumID), BrowserBlocker::Access::denied);
    EXPECT_EQ(blocker->warning(), QStringLiteral("Chromium is connected, but not in private windows, so "
                                                 "Halven Moor closes it while websites are locked."));
    // Its normal windows are blocked all the same.
    run(&BrowserBlocker::enforce);
    EXPECT_EQ(tabs(chromiumID, 1),
              std::vector<std::string>{"http://127.0.0.1:47821/?site=bad.test&block=Focus"});

    // Unlocked, private windows don't count: it is simply connected.
    blocker->setLocked(false);
    clock->advance(40);
    run(&BrowserBlocker::scan);
    EXPECT_EQ(blocker->access().at(chromiumID), BrowserBlocker::Access::connected);
    EXPECT_EQ(blocker->warning(), std::nullopt);
}

TEST(RewriteGuard, AllowsFourRewritesAtLeastThreeSecondsApartThenGivesUp) {
    using Answer = RewriteGuard::Answer;
    RewriteGuard guard;
    const Clock::Monotonic start{};
    auto at = [&](double seconds) {
        return start +
               std::chrono::duration_cast<Clock::Monotonic::duration>(std::chrono::duration<double>(seconds));
    };
    struct Step {
        double at;
        Answer answer;
    };
    const std::vector<Step> timeline{{0, Answer::rewrite}, {1, Answer::skip},     {3.5, Answer::rewrite},
                                     {7, Answer::rewrite}, {10, Answer::rewrite}, {12, Answer::skip},
                                     {13, Answer::giveUp}, {20, Answer::giveUp},  {40, Answer::rewrite}};
    for (const auto& step : timeline)
        EXPECT_EQ(guard.allow("b/0/0", "https://s/", at(step.at)), step.answer) << step.at;

    RewriteGuard full;
    for (int i = 0; i < 200; ++i)
        full.allow("b/0/" + std::to_string(i), "t", at(i * 0.01));
    EXPECT_EQ(full.allow("b/1/0", "t", at(2.5)), Answer::rewrite);
    EXPECT_EQ(full.size(), 200u);
    // The key rewritten longest ago was dropped, so it starts over; a key
    // that is still held is skipped this soon.
    EXPECT_EQ(full.allow("b/0/0", "t", at(2.6)), Answer::rewrite);
    EXPECT_EQ(full.allow("b/0/199", "t", at(2.6)), Answer::skip);
}

TEST(BlockReports, ReportsEachSiteOnceInTenSecondsAndAtMostEight) {
    BlockReports reports;
    const Clock::Monotonic start{};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(reports.shouldReport("site" + std::to_string(i), start));
    EXPECT_FALSE(reports.shouldReport("site8", start + std::chrono::seconds(1)));
    EXPECT_FALSE(reports.shouldReport("site0", start + std::chrono::seconds(9)));
    EXPECT_TRUE(reports.shouldReport("site0", start + std::chrono::seconds(10)));
}

} // namespace
} // namespace halvenmoor
