#include "Halvenmoor/enforcement/SessionMonitor.h"

#include <future>

#include "tests/Halvenmoor/enforcement/EnforcementTestSupport.h"

namespace halvenmoor {
namespace {

using namespace testing;

Session sessionBetween(Date startedAt, Date endsAt) {
    Session session;
    session.id = Uuid::random();
    session.blockName = "Focus";
    session.tier = Tier::firm;
    session.startedAt = startedAt;
    session.endsAt = endsAt;
    return session;
}

class SessionMonitorTest : public ::testing::Test {
  protected:
    // A daemon whose saved state holds `session`; the monitor's wall clock
    // is `wall`.
    void build(std::optional<Session> session = std::nullopt) {
        DaemonState saved = DaemonState::empty();
        saved.activeSession = std::move(session);
        store = std::make_shared<MemoryStore>(saved);
        client = std::make_unique<DaemonClient>(fakeCollaborators(clock, store));
        monitor = std::make_unique<SessionMonitor>(*client, nullptr, wall, 1h);
        QObject::connect(monitor.get(), &SessionMonitor::stateChanged,
                         [this] { published.push_back(monitor->state()); });
        QObject::connect(monitor.get(), &SessionMonitor::refreshed, [this] { ++refreshes; });
        monitor->onStateUpdated = [this](const DaemonState& state) { handled.push_back(state); };
    }

    void refreshAndWait() {
        const int before = refreshes;
        monitor->refreshState();
        ASSERT_TRUE(waitUntil([&] { return refreshes > before; }));
    }

    Date start = Date::fromUnix(1772442000);
    std::shared_ptr<FakeClock> wall = std::make_shared<FakeClock>(start);
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(start);
    std::shared_ptr<MemoryStore> store;
    std::unique_ptr<DaemonClient> client;
    std::unique_ptr<SessionMonitor> monitor;
    std::vector<DaemonState> published;
    std::vector<DaemonState> handled;
    int refreshes = 0;
};

TEST_F(SessionMonitorTest, StartsEmptyAndUnreachable) {
    build(sessionBetween(start, start + 3600));
    EXPECT_EQ(monitor->state(), DaemonState::empty());
    EXPECT_FALSE(monitor->reachable());
    EXPECT_EQ(monitor->now(), start);
    EXPECT_EQ(monitor->remaining(), 0);
    EXPECT_EQ(monitor->progress(), 0);
}

TEST_F(SessionMonitorTest, AnUnchangedStateIsPublishedOnceButHandledOnEveryRefresh) {
    build(sessionBetween(start, start + 3600));
    int reachableChanges = 0;
    QObject::connect(monitor.get(), &SessionMonitor::reachableChanged, [&] { ++reachableChanges; });
    refreshAndWait();
    refreshAndWait();
    EXPECT_TRUE(monitor->reachable());
    EXPECT_EQ(reachableChanges, 1);
    EXPECT_EQ(published.size(), 1u);
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0], handled[1]);
    EXPECT_TRUE(monitor->state().activeSession);
}

TEST_F(SessionMonitorTest, RemainingAndProgressMeasureFromTheLastRefresh) {
    struct Case {
        const char* what;
        double startedAt; // seconds after `start`
        double endsAt;
        double now;
        double remaining;
        double progress;
    };
    const Case cases[] = {
        {"a quarter of an hour into an hour", 0, 3600, 900, 2700, 0.25},
        {"ended but still in the state", 0, 3600, 4000, 0, 1},
        {"no length", 0, 0, 10, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        build(sessionBetween(start + c.startedAt, start + c.endsAt));
        wall->set(start + c.now);
        refreshAndWait();
        wall->set(start + 100000); // the wall clock moves on; the figures don't
        EXPECT_DOUBLE_EQ(monitor->remaining(), c.remaining);
        EXPECT_DOUBLE_EQ(monitor->progress(), c.progress);
    }
}

TEST_F(SessionMonitorTest, ASecondStartStartsNoSecondJob) {
    build();
    monitor->start();
    monitor->start();
    EXPECT_TRUE(monitor->isStarted());
    ASSERT_TRUE(waitUntil([&] { return refreshes >= 1; }));
    stateOf(*client); // every reply queued before this one has arrived
    EXPECT_EQ(refreshes, 1);
}

TEST_F(SessionMonitorTest, PollsAgainAfterEachPause) {
    build();
    monitor = std::make_unique<SessionMonitor>(*client, nullptr, wall, 10ms);
    QObject::connect(monitor.get(), &SessionMonitor::refreshed, [this] { ++refreshes; });
    monitor->start();
    EXPECT_TRUE(waitUntil([&] { return refreshes >= 3; }));
}

// With a client that ticks, a read rides behind every second tick instead
// of waking both threads on a timer of its own: its answer comes right after
// that tick's, before the next tick.
TEST_F(SessionMonitorTest, FollowsEverySecondTickOfATickingClient) {
    build();
    monitor.reset();
    client = std::make_unique<DaemonClient>(fakeCollaborators(clock, store), nullptr, 20ms);
    int ticks = 0;
    QObject::connect(client.get(), &DaemonClient::ticked, [&] { ++ticks; });
    client->start({});
    monitor = std::make_unique<SessionMonitor>(*client, nullptr, wall, 40ms);
    std::vector<int> ticksAtRefresh;
    QObject::connect(monitor.get(), &SessionMonitor::refreshed, [&] { ticksAtRefresh.push_back(ticks); });
    monitor->start();
    ASSERT_TRUE(waitUntil([&] { return ticksAtRefresh.size() >= 4; }));
    EXPECT_EQ(std::vector<int>(ticksAtRefresh.begin(), ticksAtRefresh.begin() + 4),
              (std::vector<int>{1, 3, 5, 7}));
}

// Reads are queued behind the operations asked for before them and answered
// in order, so a refresh asked for after a change can't be overtaken by an
// older read: what the monitor shows never steps back.
TEST_F(SessionMonitorTest, ARefreshNeverPublishesAnOlderStateAfterANewerOne) {
    build();
    std::promise<void> release;
    auto released = release.get_future().share();
    client->post(
        [released](Daemon&) { released.wait(); }); // holds the daemon until everything below is queued

    monitor->refreshState(); // reads before the session starts
    client->post([](Daemon& daemon) {
        daemon.startSession(StartSessionRequest{makeBlock("Focus", {"org.example.App"}), Tier::gentle, 600},
                            std::nullopt);
    });
    monitor->refreshState(); // reads after it
    monitor->refreshState();
    client->post([](Daemon& daemon) { daemon.requestEnd(); }); // gentle: ends at once
    monitor->refreshState();
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return refreshes == 4; }));

    ASSERT_EQ(handled.size(), 4u);
    EXPECT_FALSE(handled[0].activeSession);
    EXPECT_TRUE(handled[1].activeSession);
    EXPECT_EQ(handled[1], handled[2]);
    EXPECT_FALSE(handled[3].activeSession);
    EXPECT_EQ(handled[3].recentRecords.size(), 1u);
    ASSERT_EQ(published.size(), 2u); // the session, then its end: nothing older in between
    EXPECT_TRUE(published[0].activeSession);
    EXPECT_EQ(published[1], handled[3]);
}

} // namespace
} // namespace halvenmoor
