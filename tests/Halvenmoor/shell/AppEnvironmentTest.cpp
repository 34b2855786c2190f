#include "Halvenmoor/shell/AppEnvironment.h"

#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "Halvenmoor/browser/BrowserBlocker.h"
#include "Halvenmoor/shell/ActivationPolicy.h"
#include "Halvenmoor/shell/DaemonFeed.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/shell/MenuBarExtra.h"
#include "Halvenmoor/shell/RootGate.h"
#include "HalvenmoorCore/support/FileDescriptor.h"
#include "platform/CurrentUser.h"
#include "platform/desktop/HandOver.h"
#include "platform/desktop/NotificationCenter.h"
#include "platform/desktop/ShowWindowSignal.h"
#include "tests/Halvenmoor/enforcement/EnforcementTestSupport.h"
#include "tests/Halvenmoor/shell/PrivateSessionBus.h"
#include "tests/Halvenmoor/shell/ShellTestSupport.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::waitUntil;

// Running apps that never quit, and the processes asked to.
class StubbornApps final : public ProcessScanner {
  public:
    explicit StubbornApps(std::vector<std::string> bundleIDs) {
        std::int32_t pid = 100;
        for (auto& bundleID : bundleIDs) {
            apps_.push_back(RunningApp{pid++, std::move(bundleID), currentUserID()});
        }
    }
    std::vector<RunningApp> scan() override { return apps_; }
    void terminate(std::int32_t pid) override {
        std::lock_guard lock(mutex_);
        for (const auto& app : apps_) {
            if (app.pid == pid) {
                asked_.push_back(app.bundleID);
            }
        }
    }
    std::optional<std::uint32_t> uid(std::int32_t) override { return currentUserID(); }
    std::vector<std::string> takeAsked() {
        std::lock_guard lock(mutex_);
        return std::exchange(asked_, {});
    }

  private:
    std::vector<RunningApp> apps_;
    std::mutex mutex_;
    std::vector<std::string> asked_;
};

Schedule scheduleFor(const Block& block) {
    Schedule schedule;
    schedule.id = Uuid::random();
    schedule.blockID = block.id;
    schedule.weekdays = {Weekday::monday};
    schedule.start = HourMinute{9, 0};
    schedule.end = HourMinute{10, 0};
    return schedule;
}

TEST(DaemonFeedTest, SetsLandInTheOrderTheyWereDecided) {
    auto clock = std::make_shared<test::TestClock>();
    auto scanner = std::make_shared<StubbornApps>(
        std::vector<std::string>{"org.example.A", "org.example.B", "org.example.C"});
    DaemonClient client(test::fakeCollaborators(clock, std::make_shared<test::MemoryStore>(), scanner));
    DaemonFeed feed(client);

    std::vector<ScheduleSet> sets;
    for (int i = 0; i < 20; ++i) {
        const Block block = test::makeBlock("Block " + std::to_string(i));
        sets.push_back(ScheduleSet{{scheduleFor(block)}, {block}});
        feed.setSchedules(sets.back());
        feed.setStandingApps({i % 3 == 0 ? "org.example.A" : "org.example.B"});
    }
    feed.setStandingApps({"org.example.C"});
    const DaemonState state = test::stateOf(client);
    EXPECT_EQ(state.schedules, sets.back().schedules);
    EXPECT_EQ(state.scheduledBlocks, sets.back().blocks);

    // Only the newest standing set is in force: a sweep closes C alone.
    scanner->takeAsked();
    await(client, [](Daemon& daemon) { daemon.tick(); });
    EXPECT_EQ(scanner->takeAsked(), (std::vector<std::string>{"org.example.C"}));
}

class RecordingCenter final : public NotificationCenter {
  public:
    void post(const QString& identifier, const QString&, const QString&) override {
        identifiers.push_back(identifier);
    }
    std::vector<QString> identifiers;
};

// A loopback port that is free now, from the kernel's ephemeral range.
int freeLoopbackPort() {
    const FileDescriptor probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

class AppEnvironmentTest : public ::testing::Test {
  protected:
    std::unique_ptr<AppEnvironment> make(std::optional<QDBusConnection> showWindowBus = std::nullopt) {
        AppEnvironment::Dependencies dependencies;
        dependencies.daemon = test::fakeCollaborators(clock_, store_);
        dependencies.daemonTick = 20ms;
        dependencies.monitorPause = 20ms;
        dependencies.notifications = center_;
        dependencies.agentPaths.autostartFolder =
            std::filesystem::path(dir_.path().toStdString()) / "autostart";
        dependencies.agentPaths.userUnitFolder = std::filesystem::path(dir_.path().toStdString()) / "units";
        dependencies.agentPaths.systemUnitFolder =
            std::filesystem::path(dir_.path().toStdString()) / "system";
        dependencies.agentPaths.executable = "/opt/elsewhere/bin/Halvenmoor";
        dependencies.defaults = &*defaults_;
        dependencies.installPrefix = std::filesystem::path(dir_.path().toStdString()) / "prefix";
        dependencies.clock = [this] { return clock_->now(); };
        dependencies.listenForShowWindow = showWindowBus.has_value();
        dependencies.showWindowBus = std::move(showWindowBus);
        // A port of its own, so a running app and parallel tests never meet.
        dependencies.blockPage.firstPort = static_cast<std::uint16_t>(blockPagePort_);
        dependencies.blockPage.portCount = 1;
        return std::make_unique<AppEnvironment>(std::move(dependencies));
    }

    std::shared_ptr<test::TestClock> clock_ = std::make_shared<test::TestClock>();
    std::shared_ptr<RecordingCenter> center_ = std::make_shared<RecordingCenter>();
    std::shared_ptr<test::MemoryStore> store_ = std::make_shared<test::MemoryStore>();
    QTemporaryDir dir_;
    test::ScratchDefaults defaults_;
    int blockPagePort_ = freeLoopbackPort();
};

TEST_F(AppEnvironmentTest, StartsTheDaemonAndPushesTheSchedulesAtTheFirstAnswer) {
    auto env = make();
    EXPECT_EQ(env->offeredUpTo(), clock_->now());
    EXPECT_FALSE(env->pushedSchedules());
    ASSERT_TRUE(waitUntil([&] { return env->monitor().reachable(); }));
    EXPECT_TRUE(env->pushedSchedules());
    EXPECT_TRUE(env->client().isStarted());
    // The browser blocker is the daemon's web enforcer.
    EXPECT_TRUE(waitUntil([&] { return test::stateOf(env->client()).filterAvailable; }));
    // The block page listens, and blocked tabs are sent to it.
    EXPECT_TRUE(waitUntil([&] { return env->blockPage().port() == blockPagePort_; }));
    EXPECT_TRUE(env->browsers()
                    ->blockPageURL("Social", "x.test")
                    .startsWith(QStringLiteral("http://127.0.0.1:%1/?").arg(blockPagePort_)));
    // Nothing locked, nothing guarded; an app run from outside the install
    // folder registers no login agent by itself.
    EXPECT_FALSE(env->lockGuard().locked());
    EXPECT_FALSE(env->isAnyBlockLocked());
    EXPECT_FALSE(env->isSettingsLockEngaged());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_.path().toStdString()) / "autostart"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_.path().toStdString()) / "units"));
}

TEST_F(AppEnvironmentTest, SessionsStartAsThisUserAndRefusalsPassUnchanged) {
    auto env = make();
    const Block block = test::makeBlock("Games", {"org.example.Game"});

    std::optional<DaemonReply<Session>> reply;
    QObject context;
    env->startSession(StartSessionRequest{block, Tier::gentle, 1500}, &context,
                      [&reply](const DaemonReply<Session>& r) { reply = r; });
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    ASSERT_TRUE(reply->ok());
    EXPECT_EQ(reply->value().ownerUID, currentUserID());
    EXPECT_EQ(reply->value().blockName, "Games");

    reply.reset();
    env->startSession(StartSessionRequest{block, Tier::gentle, 1500}, &context,
                      [&reply](const DaemonReply<Session>& r) { reply = r; });
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    try {
        reply->value();
        ADD_FAILURE() << "a second session started";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.kind(), SessionError::Kind::alreadyActive);
    }
}

TEST_F(AppEnvironmentTest, BlockedItemsOfASessionReachTheNotifier) {
    auto env = make();
    const Block block = test::makeBlock("Games", {"org.example.Game"});
    std::optional<DaemonReply<Session>> reply;
    QObject context;
    env->startSession(StartSessionRequest{block, Tier::gentle, 1500}, &context,
                      [&reply](const DaemonReply<Session>& r) { reply = r; });
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    env->client().post([at = clock_->now()](Daemon& daemon) {
        daemon.reportBlocked(BlockedEvent{BlockedEvent::Kind::host, "example.com", at, std::nullopt});
    });
    EXPECT_TRUE(waitUntil([&] {
        return std::find(center_->identifiers.begin(), center_->identifiers.end(),
                         QStringLiteral("blocked-example.com")) != center_->identifiers.end();
    }));
    // Polled again and again: still announced once.
    const auto polls = env->monitor().state();
    env->handleDaemonState(polls);
    env->handleDaemonState(polls);
    EXPECT_EQ(std::count(center_->identifiers.begin(), center_->identifiers.end(),
                         QStringLiteral("blocked-example.com")),
              1);
}

TEST_F(AppEnvironmentTest, TheBrowserBlockerWarnsWhenNoBrowserBlocksTheSessionsWebsites) {
    auto env = make();
    Block block = test::makeBlock("Reading", {});
    block.websites = {{"example.com", false}};
    std::optional<DaemonReply<Session>> reply;
    QObject context;
    env->startSession(StartSessionRequest{block, Tier::gentle, 1500}, &context,
                      [&reply](const DaemonReply<Session>& r) { reply = r; });
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    auto posted = [&](const QString& identifier) {
        return std::find(center_->identifiers.begin(), center_->identifiers.end(), identifier) !=
               center_->identifiers.end();
    };
    // The daemon hands the session to the blocker, whose first scan finds no
    // connected browser.
    EXPECT_TRUE(waitUntil([&] { return posted(QStringLiteral("exposed")); }));
    EXPECT_TRUE(env->browsers()->hasSiteRules());

    // Its closing countdowns become notices.
    env->browsers()->onClosing({{"org.mozilla.firefox", "Firefox"}, 60, false});
    EXPECT_TRUE(posted(QStringLiteral("closing-org.mozilla.firefox")));
}

TEST_F(AppEnvironmentTest, SavesThatFailAreAnnouncedOnceUntilTheyWorkAgain) {
    store_->setFailing(true);
    auto env = make();
    std::optional<DaemonReply<Session>> reply;
    QObject context;
    env->startSession(StartSessionRequest{test::makeBlock("Games", {"org.example.Game"}), Tier::gentle, 1500},
                      &context, [&reply](const DaemonReply<Session>& r) { reply = r; });
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    ASSERT_TRUE(reply->ok()); // the session runs on in memory
    const auto announced = [&] {
        return std::count(center_->identifiers.begin(), center_->identifiers.end(),
                          QStringLiteral("save-failure"));
    };
    ASSERT_TRUE(waitUntil([&] { return announced() == 1; }));
    ASSERT_TRUE(test::waitForTicks(env->client(), 3));
    EXPECT_EQ(announced(), 1);
}

TEST_F(AppEnvironmentTest, OpenOffersConsiderOnlyAppEventsAfterTheStart) {
    auto env = make();
    const Date started = env->offeredUpTo();
    DaemonState state;
    state.recentBlocked = {
        BlockedEvent{BlockedEvent::Kind::app, "org.example.Before", started, std::nullopt}};
    env->offerOpen(state);
    EXPECT_EQ(env->offeredUpTo(), started);

    state.recentBlocked.push_back(
        BlockedEvent{BlockedEvent::Kind::host, "example.com", started + 5, std::nullopt});
    env->offerOpen(state);
    EXPECT_EQ(env->offeredUpTo(), started);

    state.recentBlocked.push_back(
        BlockedEvent{BlockedEvent::Kind::app, "org.example.A", started + 6, std::nullopt});
    state.recentBlocked.push_back(
        BlockedEvent{BlockedEvent::Kind::app, "org.example.B", started + 7, std::nullopt});
    env->offerOpen(state);
    EXPECT_EQ(env->offeredUpTo(), started + 7);
}

TEST_F(AppEnvironmentTest, TheLockTimeIsTheLaterOfTheLastPollAndTheClock) {
    auto env = make();
    ASSERT_TRUE(waitUntil([&] { return env->monitor().reachable(); }));
    const Date polled = env->monitor().now();
    clock_->set(polled - 100); // set back
    EXPECT_EQ(env->lockTime(), polled);
    clock_->set(polled + 100);
    EXPECT_EQ(env->lockTime(), polled + 100);
}

TEST_F(AppEnvironmentTest, ShowingTheMainWindow) {
    auto env = make();
    auto& policy = ActivationPolicy::shared();

    // No main window and no way to make one: only the policy changes.
    policy.set(ActivationPolicy::Value::accessory);
    env->showMainWindow();
    EXPECT_EQ(policy.value(), ActivationPolicy::Value::regular);

    // A hidden one is brought back.
    QWidget hidden;
    hidden.setObjectName(QStringLiteral("main"));
    env->showMainWindow();
    EXPECT_TRUE(hidden.isVisible());

    // With the open-window action set, a new window comes from it instead.
    hidden.hide();
    int opened = 0;
    env->openWindowAction = [&opened] { ++opened; };
    env->showMainWindow();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(hidden.isVisible());

    // A visible one is used as it is.
    QWidget visible;
    visible.setObjectName(QStringLiteral("main-2"));
    visible.show();
    env->showMainWindow();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(hidden.isVisible());
}

TEST_F(AppEnvironmentTest, ASecondStartShowsTheClosedWindowWhereThereIsNoTray) {
    test::PrivateSessionBus bus;
    auto env = make(bus.connect(QStringLiteral("app")));
    // The offscreen platform has no tray, like a desktop without one: the
    // tray's panel can't be reached, so the second start is the way back.
    MenuBarExtra extra;
    ASSERT_EQ(extra.trayIcon(), nullptr);
    MainWindow window;
    window.show();
    window.close();
    ActivationPolicy::shared().set(ActivationPolicy::Value::accessory);

    const QDBusConnection second = bus.connect(QStringLiteral("second"));
    HandOver::run([](double) { return true; },
                  [&second] {
                      ShowWindowSignal::post(second);
                      ShowWindowSignal::flush(second);
                  });
    EXPECT_TRUE(waitUntil([&window] { return window.isVisible(); }));
    EXPECT_EQ(ActivationPolicy::shared().value(), ActivationPolicy::Value::regular);
}

TEST_F(AppEnvironmentTest, TheRootGateShowsOnboardingUntilItIsComplete) {
    auto env = make();
    QWidget* root = nullptr;
    QWidget* onboarding = nullptr;
    RootGate gate(
        *env, *defaults_, [&root](QWidget* parent) { return root = new QWidget(parent); },
        [&onboarding](QWidget* parent) { return onboarding = new QWidget(parent); });
    EXPECT_FALSE(gate.complete());
    EXPECT_EQ(gate.current(), onboarding);

    defaults_->setValue(QLatin1String(RootGate::completeKey), true);
    gate.refresh();
    EXPECT_EQ(gate.current(), root);
    defaults_->setValue(QLatin1String(RootGate::completeKey), false);
    gate.refresh();
    EXPECT_EQ(gate.current(), onboarding);

    // Without an onboarding flow the root view is all there is.
    RootGate plain(*env, *defaults_, [](QWidget* parent) { return new QWidget(parent); });
    EXPECT_NE(plain.current(), nullptr);
}

} // namespace
} // namespace halvenmoor
