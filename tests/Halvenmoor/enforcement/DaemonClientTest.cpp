#include "Halvenmoor/enforcement/DaemonClient.h"

#include <future>
#include <thread>

#include "daemon/FileStateStore.h"
#include "daemon/ScheduleSet.h"
#include "daemon/SessionError.h"
#include "tests/Halvenmoor/enforcement/EnforcementTestSupport.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using namespace testing;

// Records each scan's start and end; each scan takes `delay`.
class SlowScanner final : public ProcessScanner {
  public:
    explicit SlowScanner(std::chrono::milliseconds delay) : delay_(delay) {}
    std::vector<RunningApp> scan() override {
        const auto started = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(delay_); // stands for a slow process listing
        std::lock_guard lock(mutex_);
        scans_.emplace_back(started, std::chrono::steady_clock::now());
        return {};
    }
    void terminate(std::int32_t) override {}
    std::optional<std::uint32_t> uid(std::int32_t) override { return std::nullopt; }

    using Span = std::pair<std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point>;
    std::vector<Span> scans() const {
        std::lock_guard lock(mutex_);
        return scans_;
    }

  private:
    std::chrono::milliseconds delay_;
    mutable std::mutex mutex_;
    std::vector<Span> scans_;
};

class DaemonClientTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
};

TEST_F(DaemonClientTest, RepliesArriveOnTheMainThreadInTheOrderOfTheCalls) {
    DaemonClient client(fakeCollaborators(clock, store));
    const auto mainThread = std::this_thread::get_id();
    std::vector<int> replies;
    QObject context;
    for (int i = 0; i < 50; ++i) {
        client.call(
            [i, mainThread](Daemon&) {
                EXPECT_NE(std::this_thread::get_id(), mainThread);
                return i;
            },
            &context,
            [&replies, mainThread](const DaemonReply<int>& reply) {
                EXPECT_EQ(std::this_thread::get_id(), mainThread);
                replies.push_back(reply.value());
            });
    }
    ASSERT_TRUE(waitUntil([&] { return replies.size() == 50; }));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(replies[static_cast<std::size_t>(i)], i);
    }
}

TEST_F(DaemonClientTest, TheMainThreadGoesOnWhileAnOperationWaits) {
    DaemonClient client(fakeCollaborators(clock, store));
    std::promise<void> release;
    auto released = release.get_future().share();
    bool answered = false;
    QObject context;
    client.call([released](Daemon&) { released.wait(); }, &context,
                [&answered](const DaemonReply<std::monostate>&) { answered = true; });

    // The call returned at once, and the main thread's own timers still fire.
    bool timerFired = false;
    QTimer::singleShot(10, [&timerFired] { timerFired = true; });
    ASSERT_TRUE(waitUntil([&] { return timerFired; }));
    EXPECT_FALSE(answered);
    release.set_value();
    EXPECT_TRUE(waitUntil([&] { return answered; }));
}

TEST_F(DaemonClientTest, AFailedOperationHandsItsErrorToTheCaller) {
    DaemonClient client(fakeCollaborators(clock, store));
    const auto first = await(client, [](Daemon& daemon) {
        return daemon.startSession(
            StartSessionRequest{makeBlock("Focus", {"org.example.App"}), Tier::gentle, 600}, std::nullopt);
    });
    ASSERT_TRUE(first.ok());
    const auto second = await(client, [](Daemon& daemon) {
        return daemon.startSession(
            StartSessionRequest{makeBlock("Other", {"org.example.App"}), Tier::gentle, 600}, std::nullopt);
    });
    EXPECT_FALSE(second.ok());
    EXPECT_THROW(second.value(), SessionError);
}

TEST_F(DaemonClientTest, NoReplyReachesADestroyedContext) {
    DaemonClient client(fakeCollaborators(clock, store));
    bool called = false;
    {
        QObject context;
        client.call([](Daemon& daemon) { return daemon.state(); }, &context,
                    [&called](const DaemonReply<DaemonState>&) { called = true; });
    }
    stateOf(client); // everything queued before has been delivered
    EXPECT_FALSE(called);
}

TEST_F(DaemonClientTest, DestroyingTheClientRunsWhatWasQueued) {
    {
        DaemonClient client(fakeCollaborators(clock, store));
        client.post([](Daemon& daemon) { daemon.cancelPendingEnd(); }); // saves, session or not
    }
    EXPECT_EQ(store->saves(), 1);
}

TEST_F(DaemonClientTest, StartingRegistersTheBlockerRecoversAndTicks) {
    // A gentle session saved before a restart whose boot time can't be read.
    DaemonState saved = DaemonState::empty();
    Session session;
    session.id = Uuid::random();
    session.blockName = "Focus";
    session.tier = Tier::gentle;
    session.startedAt = clock->now() - 60;
    session.endsAt = clock->now() + 3600;
    saved.activeSession = session;
    store = std::make_shared<MemoryStore>(saved);

    DaemonClient client(fakeCollaborators(clock, store, nullptr, [] { return std::nullopt; }), nullptr, 20ms);
    auto blocker = std::make_shared<BrowserBlocker>();
    SystemServices::startDaemon(client, blocker);
    EXPECT_TRUE(client.isStarted());
    ASSERT_TRUE(waitForTicks(client, 2));

    const DaemonState state = stateOf(client);
    EXPECT_TRUE(state.filterAvailable);
    EXPECT_FALSE(state.activeSession);
    ASSERT_EQ(state.recentRecords.size(), 1u);
    EXPECT_TRUE(state.recentRecords[0].endedEarly);
}

// The app started again within the same boot, with the clock set an hour
// forward: over state.json on disk the firm session goes on, and nothing is
// recorded as kept.
TEST_F(DaemonClientTest, ARestartWithTheClockSetForwardKeepsAFirmSessionRunning) {
    const testing::TempFolder folder;
    const auto file = (folder.path() / "state.json").string();
    std::optional<Session> session;
    {
        DaemonClient first(fakeCollaborators(clock, std::make_shared<FileStateStore>(file)), nullptr, 20ms);
        SystemServices::startDaemon(first, std::make_shared<BrowserBlocker>());
        const auto started = await(first, [](Daemon& daemon) {
            return daemon.startSession(StartSessionRequest{makeBlock("Focus"), Tier::firm, 3600}, 501);
        });
        ASSERT_TRUE(started.ok());
        session = started.value();
    }
    clock->advance(600);
    clock->set(clock->now() + 3600);

    DaemonClient second(fakeCollaborators(clock, std::make_shared<FileStateStore>(file)), nullptr, 20ms);
    SystemServices::startDaemon(second, std::make_shared<BrowserBlocker>());
    ASSERT_TRUE(waitForTicks(second, 2));
    const DaemonState state = stateOf(second);
    EXPECT_EQ(state.activeSession, session);
    EXPECT_TRUE(state.recentRecords.empty());
}

TEST_F(DaemonClientTest, ASecondStartChangesNothing) {
    DaemonClient client(fakeCollaborators(clock, store), nullptr, 20ms);
    auto first = std::make_shared<BrowserBlocker>();
    auto second = std::make_shared<BrowserBlocker>();
    SystemServices::startDaemon(client, first);
    SystemServices::startDaemon(client, second);
    SystemServices::startDaemon(client, first);
    EXPECT_TRUE(first->onBlocked);
    EXPECT_FALSE(second->onBlocked);

    // Sites need the web filter: the first blocker is the one that gets the session.
    const auto started = await(client, [](Daemon& daemon) {
        return daemon.startSession(
            StartSessionRequest{makeBlock("Sites", {}, {"example.com"}), Tier::gentle, 600}, std::nullopt);
    });
    ASSERT_TRUE(started.ok());
    ASSERT_TRUE(waitUntil([&] { return first->session().has_value(); }));
    EXPECT_EQ(first->session()->id, started.value().id);
    EXPECT_FALSE(second->session());
}

TEST_F(DaemonClientTest, EachTickFollowsThePreviousOneAfterThePause) {
    // Ticks that take 60 ms with a pause of 30 ms: each starts at least 30 ms
    // after the previous one ended, and none piles up behind another.
    auto scanner = std::make_shared<SlowScanner>(60ms);
    DaemonClient client(fakeCollaborators(clock, store, scanner), nullptr, 30ms);
    client.post([](Daemon& daemon) { daemon.setStandingApps({"org.example.App"}, 501); });
    SystemServices::startDaemon(client, std::make_shared<BrowserBlocker>());
    ASSERT_TRUE(waitForTicks(client, 6));
    const auto scans = scanner->scans();
    ASSERT_GE(scans.size(), 6u);
    for (std::size_t i = 2; i < scans.size(); ++i) { // scan 0 was the standing apps' own sweep
        EXPECT_GE(scans[i].first - scans[i - 1].second, 29ms) << "tick " << i;
    }
}

TEST_F(DaemonClientTest, AFailedSaveIsReportedOnTheNextTickUntilASaveSucceeds) {
    auto memory = std::make_shared<MemoryStore>();
    DaemonClient client(fakeCollaborators(clock, memory), nullptr, 20ms);
    int changes = 0;
    QObject::connect(&client, &DaemonClient::saveFailureChanged, [&] { ++changes; });
    SystemServices::startDaemon(client, std::make_shared<BrowserBlocker>());
    ASSERT_TRUE(waitForTicks(client, 1));
    EXPECT_FALSE(client.saveFailure());

    memory->setFailing(true);
    ASSERT_TRUE(await(client, [](Daemon& daemon) {
                    return daemon.startSession(
                        StartSessionRequest{makeBlock("Sites", {}, {"example.com"}), Tier::firm, 600},
                        std::nullopt);
                }).ok());
    ASSERT_TRUE(waitUntil([&] { return client.saveFailure().has_value(); }));
    EXPECT_NE(client.saveFailure()->find("The store can't be written."), std::string::npos);
    EXPECT_EQ(changes, 1);

    memory->setFailing(false);
    client.post([](Daemon& daemon) { daemon.setSchedules(ScheduleSet{}); });
    ASSERT_TRUE(waitUntil([&] { return !client.saveFailure().has_value(); }));
    EXPECT_EQ(changes, 2);
    ASSERT_TRUE(memory->stored());
    EXPECT_TRUE(memory->stored()->activeSession);
}

TEST_F(DaemonClientTest, EveryBlockedPageReachesTheDaemon) {
    DaemonClient client(fakeCollaborators(clock, store), nullptr, 1h);
    auto blocker = std::make_shared<BrowserBlocker>();
    SystemServices::startDaemon(client, blocker);
    ASSERT_TRUE(await(client, [](Daemon& daemon) {
                    return daemon.startSession(
                        StartSessionRequest{makeBlock("Sites", {}, {"example.com"}), Tier::gentle, 600},
                        std::nullopt);
                }).ok());
    const BlockedEvent event{BlockedEvent::Kind::host, "example.com", clock->now(), "org.chromium.Chromium"};
    for (int i = 0; i < 3; ++i) {
        blocker->onBlocked(event);
    }
    const DaemonState state = stateOf(client);
    ASSERT_EQ(state.recentBlocked.size(), 3u);
    EXPECT_EQ(state.recentBlocked[2], event);
}

} // namespace
} // namespace halvenmoor
