#include "platform/update/UpdateController.h"

#include <QTest>

#include <gtest/gtest.h>

#include "platform/install/InstallTree.h"
#include "platform/update/UpdateArchive.h"
#include "tests/platform/update/UpdateFixtures.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/QtMessages.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The framework's windows, as a record of what they were asked to show, with
// the replies kept for the test to give.
class RecordingDriver final : public UpdateUserDriver {
  public:
    void showChecking(std::function<void()> cancel) override {
        shown.push_back("checking");
        cancel_ = std::move(cancel);
    }
    void showFound(const UpdateItem& item, bool downloaded, std::function<void(bool)> reply) override {
        shown.push_back(std::string(downloaded ? "ready " : "found ") + item.version);
        reply_ = std::move(reply);
    }
    void showNoneFound(const std::string& current, std::function<void()> acknowledged) override {
        shown.push_back("none " + current);
        acknowledge_ = std::move(acknowledged);
    }
    void showDownloading(std::function<void()> cancel) override {
        shown.push_back("downloading");
        cancel_ = std::move(cancel);
    }
    void showProgress(std::uint64_t received, std::uint64_t expected) override {
        progress = {received, expected};
    }
    void showReadyToInstall(const UpdateItem& item, std::function<void(bool)> reply) override {
        shown.push_back("downloaded " + item.version);
        reply_ = std::move(reply);
    }
    void showInstalling() override { shown.push_back("installing"); }
    void showProblem(UpdateProblem problem, std::function<void()> acknowledged) override {
        shown.push_back("problem " + std::to_string(int(problem)));
        acknowledge_ = std::move(acknowledged);
    }
    bool activate() override { return !shown.empty(); }
    void closeWindow() override { shown.push_back("closed"); }

    void reply(bool install) { std::exchange(reply_, {})(install); }
    void acknowledge() { std::exchange(acknowledge_, {})(); }
    void cancel() { std::exchange(cancel_, {})(); }
    std::string last() const { return shown.empty() ? std::string() : shown.back(); }

    std::vector<std::string> shown;
    std::pair<std::uint64_t, std::uint64_t> progress;

  private:
    std::function<void(bool)> reply_;
    std::function<void()> acknowledge_;
    std::function<void()> cancel_;
};

// The app's answers: whether a main window shows, and what it heard.
class RecordingDelegate final : public UpdateUserDriverDelegate {
  public:
    bool supportsGentleScheduledUpdateReminders() const override { return true; }
    bool shouldHandleShowingScheduledUpdate(const UpdateItem&, bool) override { return !windowVisible; }
    void willHandleShowingUpdate(bool handle, const UpdateItem& update,
                                 const UpdateCheckState& state) override {
        heard.push_back(std::string(handle ? "framework shows " : "app shows ") + update.version +
                        (state.userInitiated ? " (user)" : ""));
    }
    void didReceiveUserAttention(const UpdateItem& update) override {
        heard.push_back("attention " + update.version);
    }
    void willFinishUpdateSession() override { heard.push_back("finished"); }

    bool windowVisible = true;
    std::vector<std::string> heard;
};

class UpdateControllerTest : public ::testing::Test {
  protected:
    void SetUp() override { root = testing::makeTree(folder, "opt/halvenmoor", "1.0"); }

    // Serves the feed of these items and the signed archive of 2.0.
    void serveRelease(const std::string& feedItems = {}) {
        const fs::path archive =
            testing::makeArchive(folder / "release.tar.gz", testing::releaseEntries("2.0"));
        bytes = testing::fileContents(archive);
        server.serve("/release.tar.gz", {200, "", bytes});
        server.serve(
            "/appcast.xml",
            {200, "",
             testing::appcast({feedItems.empty() ? testing::appcastItem("2.0", server.url("/release.tar.gz"),
                                                                        bytes.size(), signer.sign(bytes))
                                                 : feedItems})});
    }

    void serveFeed(const std::string& item) {
        server.serve("/appcast.xml", {200, "", testing::appcast({item})});
    }

    // An updater of the feed at `feedPath` on the server, or at another
    // address when the path is one.
    std::unique_ptr<UpdateController>
    controller(const std::string& feedPath = "/appcast.xml", bool loopback = true,
               const std::function<void(UpdateController::Settings&)>& adjust = {}) {
        UpdateController::Settings settings{.feed =
                                                feedPath.starts_with("/") ? server.url(feedPath) : feedPath,
                                            .publicKey = signer.publicKey(),
                                            .currentVersion = "1.0",
                                            .root = root,
                                            .downloads = downloads(),
                                            .loopbackAllowed = loopback,
                                            .firstCheck = std::chrono::hours(1)};
        if (adjust) {
            adjust(settings);
        }
        auto made = std::make_unique<UpdateController>(
            settings, driver, delegate,
            UpdateController::Hooks{.startNewVersion =
                                        [this](const fs::path& executable) {
                                            started.push_back(executable);
                                            return starts;
                                        },
                                    .quit = [this] { ++quits; }});
        made->setAutomaticallyChecksForUpdates(true);
        made->setAutomaticallyDownloadsUpdates(true);
        made->startUpdater();
        return made;
    }

    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }

    fs::path downloads() const { return folder / "cache/updates"; }
    // What downloads left: every name under the downloads folder.
    std::vector<fs::path> downloadsLeft() const {
        std::vector<fs::path> left;
        std::error_code error;
        for (fs::recursive_directory_iterator it(downloads(), error), end; !error && it != end;
             it.increment(error)) {
            left.push_back(it->path().lexically_relative(downloads()));
        }
        return left;
    }

    TempFolder folder;
    fs::path root;
    testing::Signer signer;
    testing::LoopbackServer server;
    RecordingDriver driver;
    RecordingDelegate delegate;
    std::string bytes;
    std::vector<fs::path> started;
    bool starts = true;
    int quits = 0;
};

// With a main window showing, a scheduled check downloads the update and
// leaves it to the app's notice; "Update" then shows it ready to install,
// and installing it swaps the tree and hands over to the new version.
TEST_F(UpdateControllerTest, AScheduledUpdateIsTheAppsToOfferAndTheUsersToInstall) {
    serveRelease();
    auto updater = controller();
    EXPECT_TRUE(updater->canCheckForUpdates());
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(waitFor([&] { return !delegate.heard.empty(); }));
    EXPECT_EQ(delegate.heard, std::vector<std::string>{"app shows 2.0"});
    EXPECT_TRUE(driver.shown.empty());
    EXPECT_EQ(server.requests(), 2); // the feed, then the archive
    // The archive waits in a folder of the user's alone.
    const auto left = downloadsLeft();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(fs::status(downloads() / left[0]).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(downloads() / left[0] / "update.archive").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    updater->checkForUpdates();
    ASSERT_TRUE(waitFor([&] { return driver.last() == "ready 2.0"; }));
    EXPECT_EQ(driver.shown.front(), "checking");
    EXPECT_EQ(delegate.heard,
              (std::vector<std::string>{"app shows 2.0", "framework shows 2.0 (user)", "attention 2.0"}));
    EXPECT_EQ(server.requests(), 3); // not downloaded again
    driver.reply(true);
    EXPECT_EQ(driver.last(), "installing");
    EXPECT_FALSE(updater->canCheckForUpdates());
    ASSERT_TRUE(waitFor([&] { return quits == 1; }));
    EXPECT_EQ(started, std::vector<fs::path>{root / "bin/Halvenmoor"});
    EXPECT_EQ(AppInfo::read(root).version, "2.0");
    EXPECT_EQ(delegate.heard.back(), "finished");
    EXPECT_EQ(driver.last(), "closed");
    EXPECT_TRUE(downloadsLeft().empty());
}

// Without a main window the framework shows a scheduled update itself.
TEST_F(UpdateControllerTest, WithoutAWindowTheFrameworkShowsAScheduledUpdate) {
    serveRelease();
    delegate.windowVisible = false;
    auto updater = controller();
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(waitFor([&] { return driver.last() == "ready 2.0"; }));
    EXPECT_EQ(delegate.heard, (std::vector<std::string>{"framework shows 2.0", "attention 2.0"}));
    driver.reply(false); // "Later"
    EXPECT_EQ(delegate.heard.back(), "finished");
    EXPECT_EQ(AppInfo::read(root).version, "1.0");
}

// A check the user starts downloads with progress, and refuses an archive
// that isn't the signed one of the feed, changing nothing.
TEST_F(UpdateControllerTest, AUserCheckDownloadsWithProgressAndRefusesAChangedArchive) {
    serveRelease();
    bytes[bytes.size() / 2] ^= 1;
    server.serve("/release.tar.gz", {200, "", bytes});
    auto updater = controller();
    updater->checkForUpdates();
    ASSERT_TRUE(waitFor([&] { return driver.last() == "found 2.0"; }));
    driver.reply(true);
    EXPECT_EQ(driver.last(), "downloading");
    ASSERT_TRUE(waitFor([&] { return driver.last().rfind("problem", 0) == 0; }));
    EXPECT_EQ(driver.last(), "problem " + std::to_string(int(UpdateProblem::notVerified)));
    EXPECT_EQ(driver.progress, std::make_pair(std::uint64_t(bytes.size()), std::uint64_t(bytes.size())));
    driver.acknowledge();
    EXPECT_EQ(delegate.heard.back(), "finished");
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(AppInfo::read(root).version, "1.0");
    EXPECT_TRUE(updater->canCheckForUpdates());
    EXPECT_TRUE(downloadsLeft().empty()) << "the refused archive is gone";

    // The good archive, now: downloaded, then installed on the user's word.
    serveRelease();
    updater->checkForUpdates();
    ASSERT_TRUE(waitFor([&] { return driver.last() == "found 2.0"; }));
    driver.reply(true);
    ASSERT_TRUE(waitFor([&] { return driver.last() == "downloaded 2.0"; }));
    driver.reply(true);
    ASSERT_TRUE(waitFor([&] { return quits == 1; }));
    EXPECT_EQ(AppInfo::read(root).version, "2.0");
}

// Feeds that offer nothing newer that is signed, and feeds that can't be
// had, end a user's check with what it found; the tree stays. A refused
// feed is logged with the reason.
TEST_F(UpdateControllerTest, NothingSignedAndNewerIsNoUpdate) {
    serveRelease();
    const std::string url = server.url("/release.tar.gz");
    const std::string signature = signer.sign(bytes);
    server.serve("/unsigned.xml",
                 {200, "", testing::appcast({testing::appcastItem("2.0", url, bytes.size(), "")})});
    server.serve("/older.xml",
                 {200, "", testing::appcast({testing::appcastItem("0.9", url, bytes.size(), signature)})});
    server.serve("/broken.xml", {200, "", "<html>not a feed</html>"});
    server.serve("/moved.xml", {302, "Location: http://example.org/appcast.xml\r\n", ""});
    server.serve("/long.xml", {.filler = static_cast<std::size_t>(feedLimit) + 1});
    server.serve("/silent.xml", {.answered = false});
    const std::string problem = "problem " + std::to_string(int(UpdateProblem::check));
    const struct {
        std::string path;
        bool loopback;
        std::string shown;
        std::string logged; // part of the line that says why, if any
        std::chrono::milliseconds stall = TransferDeadlines{}.stall;
    } cases[] = {
        {"/unsigned.xml", true, "none 1.0", ""},
        {"/older.xml", true, "none 1.0", ""},
        {"/broken.xml", true, problem, "the answer is not an appcast feed"},
        {"/missing.xml", true, problem, "the server answered with HTTP status 404 (Not Found)"},
        {"/moved.xml", true, problem, "a redirect to http://example.org/appcast.xml is not allowed"},
        {"/long.xml", true, problem, "the feed is longer than 1048576 bytes"},
        {"/silent.xml", true, problem, "nothing arrived for 1 s", std::chrono::milliseconds(500)},
        {"/appcast.xml", false, problem, "neither https nor allowed"},
        // The server speaks no TLS: the network's own words for that.
        {server.url("/appcast.xml").replace(0, 4, "https"), true, problem, "SSL handshake failed"},
    };
    for (const auto& c : cases) {
        driver.shown.clear();
        const testing::QtMessages messages;
        auto updater = controller(c.path, c.loopback, [&](UpdateController::Settings& settings) {
            settings.deadlines.stall = c.stall;
        });
        updater->checkForUpdates();
        ASSERT_TRUE(waitFor([&] { return driver.last() != "checking"; })) << c.path;
        EXPECT_EQ(driver.last(), c.shown) << c.path;
        driver.acknowledge();
        EXPECT_EQ(delegate.heard.back(), "finished") << c.path;
        const auto logged = messages.containing("Halven Moor update: ");
        if (c.logged.empty()) {
            EXPECT_TRUE(logged.empty()) << c.path;
        } else {
            ASSERT_EQ(logged.size(), 1u) << c.path;
            EXPECT_NE(logged[0].find(c.logged), std::string::npos) << logged[0];
            EXPECT_EQ(logged[0].find("Unknown error"), std::string::npos) << logged[0];
        }
    }
    EXPECT_EQ(AppInfo::read(root).version, "1.0");
    EXPECT_TRUE(started.empty());
}

// A feed that says its archive is longer than any update may be: the
// archive is never asked for, and nothing is offered.
TEST_F(UpdateControllerTest, AnEnclosureBeyondTheCeilingIsNeverFetched) {
    serveRelease();
    serveFeed(testing::appcastItem("2.0", server.url("/release.tar.gz"), updateArchiveCeiling() + 1,
                                   signer.sign(bytes)));
    auto updater = controller();
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(waitFor([&] { return server.requests() == 1 && updater->canCheckForUpdates(); }));
    EXPECT_TRUE(delegate.heard.empty()) << "nothing offered";
    updater->checkForUpdates();
    ASSERT_TRUE(waitFor([&] { return driver.last() == "none 1.0"; }));
    EXPECT_EQ(server.requests(), 2) << "the feed twice, never the archive";
    EXPECT_TRUE(downloadsLeft().empty());
}

// An answer longer than the feed's length, announced or not, is cut off
// there; what was written of it goes.
TEST_F(UpdateControllerTest, AnAnswerLongerThanTheFeedSaysIsCutOffAndRemoved) {
    serveRelease();
    const std::string signature = signer.sign(bytes);
    server.serve("/longer.tar.gz", {200, "", bytes + std::string(4 << 20, 'x')});
    serveFeed(testing::appcastItem("2.0", server.url("/longer.tar.gz"), bytes.size(), signature));
    auto updater = controller();
    updater->checkForUpdates();
    ASSERT_TRUE(waitFor([&] { return driver.last() == "found 2.0"; }));
    driver.reply(true);
    ASSERT_TRUE(waitFor([&] { return driver.last().rfind("problem", 0) == 0; }));
    EXPECT_EQ(driver.last(), "problem " + std::to_string(int(UpdateProblem::download)));
    EXPECT_LE(driver.progress.first, bytes.size());
    EXPECT_TRUE(downloadsLeft().empty());
    EXPECT_EQ(AppInfo::read(root).version, "1.0");
}

TEST_F(UpdateControllerTest, ANewVersionThatDoesNotStartLeavesTheOldOneInPlace) {
    serveRelease();
    starts = false;
    auto updater = controller();
    updater->checkForUpdates();
    ASSERT_TRUE(waitFor([&] { return driver.last() == "found 2.0"; }));
    driver.reply(true);
    ASSERT_TRUE(waitFor([&] { return driver.last() == "downloaded 2.0"; }));
    driver.reply(true);
    ASSERT_TRUE(waitFor([&] { return driver.last().rfind("problem", 0) == 0; }));
    EXPECT_EQ(driver.last(), "problem " + std::to_string(int(UpdateProblem::start)));
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(AppInfo::read(root).version, "1.0");
}

// A download that a run ending abruptly left goes when the next one starts;
// what else lies beside it stays.
TEST_F(UpdateControllerTest, DownloadsLeftByAnEarlierRunGo) {
    folder.write("cache/updates/download-a1b2c3/update.archive", "half an archive");
    folder.write("cache/updates/notes.txt", "mine");
    auto updater = controller();
    EXPECT_TRUE(waitFor([&] { return !fs::exists(downloads() / "download-a1b2c3"); }));
    EXPECT_EQ(testing::fileContents(downloads() / "notes.txt"), "mine");
}

// A feed that trickles in, a byte at a time, never stalls long enough for
// the stall limit: its deadline ends the check, which says so in the log,
// and the next scheduled check runs as if nothing had happened.
TEST_F(UpdateControllerTest, AFeedThatTricklesInIsGivenUpAtItsDeadline) {
    serveRelease();
    const std::string feed = testing::appcast(
        {testing::appcastItem("2.0", server.url("/release.tar.gz"), bytes.size(), signer.sign(bytes))});
    // A few minutes' worth of feed.
    server.serve("/appcast.xml", {200, "", feed, 0, true, std::chrono::milliseconds(200)});
    const testing::QtMessages messages;
    auto updater = controller("/appcast.xml", true, [](UpdateController::Settings& settings) {
        settings.deadlines = {.reach = std::chrono::milliseconds(500), .slowestBytesPerSecond = 1 << 30};
        settings.interval = std::chrono::seconds(2);
    });
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(waitFor([&] { return !messages.containing("Halven Moor update: ").empty(); }))
        << "the check never ended";
    const auto logged = messages.containing("Halven Moor update: ");
    EXPECT_NE(logged[0].find("no whole answer within 2 s"), std::string::npos) << logged[0];
    EXPECT_TRUE(delegate.heard.empty());

    // The next scheduled check finds the feed whole.
    server.serve("/appcast.xml", {200, "", feed});
    ASSERT_TRUE(waitFor([&] { return !delegate.heard.empty(); }));
    EXPECT_EQ(delegate.heard, std::vector<std::string>{"app shows 2.0"});
    EXPECT_GE(server.requests("/appcast.xml"), 2);
}

// A download gets a deadline that fits its length: one that trickles in
// is given up there, and nothing of it stays.
TEST_F(UpdateControllerTest, ADownloadThatTricklesInIsGivenUpAtItsDeadline) {
    serveRelease();
    server.serve("/release.tar.gz", {200, "", bytes, 0, true, std::chrono::milliseconds(200)});
    const testing::QtMessages messages;
    auto updater = controller("/appcast.xml", true, [](UpdateController::Settings& settings) {
        // Half a second to reach the server, then 1 KiB/s: the archive, a
        // few hundred bytes, is due within about a second.
        settings.deadlines = {.reach = std::chrono::milliseconds(500), .slowestBytesPerSecond = 1024};
    });
    ASSERT_LT(bytes.size(), 1024u);
    updater->checkForUpdates();
    ASSERT_TRUE(waitFor([&] { return driver.last() == "found 2.0"; }));
    driver.reply(true);
    EXPECT_EQ(driver.last(), "downloading");
    ASSERT_TRUE(waitFor([&] { return driver.last().rfind("problem", 0) == 0; }));
    EXPECT_EQ(driver.last(), "problem " + std::to_string(int(UpdateProblem::download)));
    EXPECT_LT(driver.progress.first, bytes.size());
    const auto logged = messages.containing("Halven Moor update: ");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("no whole answer within 2 s"), std::string::npos) << logged[0];
    driver.acknowledge();
    EXPECT_TRUE(updater->canCheckForUpdates());
    EXPECT_TRUE(downloadsLeft().empty());
    EXPECT_EQ(AppInfo::read(root).version, "1.0");
}

// Unstarted, it never asks the network for anything.
TEST_F(UpdateControllerTest, AnUnstartedUpdaterNeverChecks) {
    serveRelease();
    UpdateController updater({.feed = server.url("/appcast.xml"),
                              .publicKey = signer.publicKey(),
                              .currentVersion = "1.0",
                              .root = root,
                              .loopbackAllowed = true,
                              .firstCheck = std::chrono::milliseconds(1)},
                             driver, delegate);
    updater.setAutomaticallyChecksForUpdates(true);
    EXPECT_FALSE(updater.canCheckForUpdates());
    updater.checkForUpdates();
    updater.checkForUpdatesInBackground();
    QTest::qWait(100);
    EXPECT_EQ(server.requests(), 0);
    EXPECT_TRUE(driver.shown.empty());
}

} // namespace
} // namespace halvenmoor
