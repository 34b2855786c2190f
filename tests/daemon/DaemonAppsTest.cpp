/*
 * Checks which running apps the daemon closes, which blocked events it records and what it sends
 * to its enforcers. Tests list processes in a fake scanner or report a launch, let the daemon
 * sweep through tick() or broadcast(), then read the terminated process ids, the recent events and
 * the number of saves. Starting a session sweeps too, so it matters whether the processes are
 * listed before or after the start. Time comes from a fake clock, which lets the limit on repeated
 * events be tested exactly.
 */
#include <gtest/gtest.h>

#include "DaemonTestSupport.h"

namespace halvenmoor::testing {
namespace {

// Keeps the order in which events were recorded and leaves out blocked sites.
std::vector<std::string> appEvents(const DaemonState& state) {
    std::vector<std::string> ids;
    for (const BlockedEvent& event : state.recentBlocked) {
        if (event.kind == BlockedEvent::Kind::app) {
            ids.push_back(event.identifier);
        }
    }
    return ids;
}

// Which processes one sweep closes, by session owner, standing apps and the
// never-closed list.
TEST(DaemonSweep, ClosesByOwnerStandingAppsAndNeverClosed) {
    struct Case {
        const char* name;
        std::vector<std::string> sessionApps; // empty: no session
        // No value means a session that belongs to nobody in particular, which closes the app for
        // all users.
        std::optional<std::uint32_t> sessionOwner;
        std::set<std::string> standing;
        std::uint32_t standingOwner;
        std::vector<RunningApp> running;
        // Compared in order, which follows the order of the running list.
        std::vector<std::int32_t> terminated;
        // Events go by identifier, not by process: two closed processes of one app give one event.
        std::vector<std::string> events;
    };
    // In the owned session, 501 owns it: process 1 is theirs and process 2 has the unreadable
    // owner 0, so both are closed, while process 3 of user 502 is left alone. Standing apps are
    // stricter: there the process with owner 0 is spared. In the last case process 7 appears under
    // two names, so it is signalled once but gives two events.
    const std::vector<Case> cases{
        {"finder is never closed, in any case",
         {"com.apple.finder", "com.apple.Finder", "COM.HALVENMOOR.APP"},
         501,
         {},
         0,
         {{1, "com.apple.finder", 501}, {2, "com.apple.Finder", 501}, {3, "COM.HALVENMOOR.APP", 501}},
         {},
         {}},
        {"session matches are exact",
         {"org.example.chat"},
         501,
         {},
         0,
         {{1, "org.example.Chat", 501}, {2, "org.example.chat", 501}},
         {2},
         {"org.example.chat"}},
        {"owned session: owner and unreadable owner",
         {"org.example.chat"},
         501,
         {},
         0,
         {{1, "org.example.chat", 501}, {2, "org.example.chat", 0}, {3, "org.example.chat", 502}},
         {1, 2},
         {"org.example.chat"}},
        {"scheduled session closes everybody's",
         {"org.example.chat"},
         std::nullopt,
         {},
         0,
         {{1, "org.example.chat", 501}, {3, "org.example.chat", 502}},
         {1, 3},
         {"org.example.chat"}},
        {"standing apps close only the owner's",
         {},
         std::nullopt,
         {"org.example.Game"},
         501,
         {{1, "org.example.Game", 501},
          {2, "org.example.Game", 0},
          {3, "org.example.Game", 502},
          {4, "org.example.game", 501}},
         {1},
         {"org.example.Game"}},
        {"standing apps beside another user's session",
         {"org.example.chat"},
         502,
         {"org.example.Game"},
         501,
         {{1, "org.example.Game", 501}, {2, "org.example.chat", 501}, {3, "org.example.chat", 502}},
         {1, 3},
         {"org.example.Game", "org.example.chat"}},
        {"one process under two blocked names",
         {"org.example.chat", "org.example.helper"},
         501,
         {},
         0,
         {{7, "org.example.chat", 501}, {7, "org.example.helper", 501}},
         {7},
         {"org.example.chat", "org.example.helper"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new daemon for each case, so that no session, standing app or recent event carries
        // over; an event left from an earlier case could hold back the next one.
        auto clock = std::make_shared<FakeClock>();
        auto scanner = std::make_shared<FakeScanner>();
        Daemon daemon(clock, std::make_shared<MemoryStore>(), std::make_shared<FakeRandom>(), false, {},
                      scanner, Calendar("UTC", 1));
        if (!c.sessionApps.empty()) {
            daemon.startSession(request(makeBlock("B", c.sessionApps), Tier::gentle, 3600), c.sessionOwner);
        }
        if (!c.standing.empty()) {
            daemon.setStandingApps(c.standing, c.standingOwner);
        }
        // Listed after the session has started, so the start's own sweep finds nothing and the
        // results below come from tick() alone.
        scanner->running = c.running;
        scanner->terminated.clear();
        daemon.tick();
        EXPECT_EQ(scanner->terminated, c.terminated);
        EXPECT_EQ(appEvents(daemon.state()), c.events);
    }
}

TEST_F(DaemonFixture, SweepDoesNotScanWhenNothingIsToBeClosed) {
    scanner->running = {{1, "org.example.chat", 501}};
    daemon->tick();
    start(Tier::gentle, 600, makeBlock("Sites only", {}, {"example.org"}));
    daemon->tick();
    // Covers the tick without a session and also the session that blocks just sites: an app is
    // running both times, but no app is to be closed, so the process list is never read.
    EXPECT_EQ(scanner->scans, 0);
}

TEST_F(DaemonFixture, AppEventsAreRecordedOncePerTenSeconds) {
    scanner->running = {{1, "org.example.chat", 501}};
    start(Tier::gentle, 3600, makeBlock("B", {"org.example.chat"}));
    // The start's own sweep recorded the first event, at 0 s.
    for (double at : {4.0, 9.9, 11.0, 15.0}) {
        clock->set(monday0900() + at);
        daemon->tick();
    }
    std::vector<Date> times;
    for (const BlockedEvent& event : daemon->state().recentBlocked) {
        times.push_back(event.at);
    }
    EXPECT_EQ(times, (std::vector<Date>{monday0900(), monday0900() + 11.0}));
    // One entry for each of the four ticks: the limit holds back events, not the closing of apps.
    EXPECT_EQ(scanner->terminated.size(), 4u); // every sweep signals again
    // The single save belongs to the event at 11 s; sweeps that record nothing don't write to the
    // store.
    EXPECT_EQ(store->saves(), 1);

    // A last event in the future (the clock went back) also holds new ones off.
    clock->set(monday0900() + 5);
    daemon->tick();
    // The time is now 5 s and the last event was at 11 s, a difference of -6 s, which counts as
    // less than ten.
    EXPECT_EQ(daemon->state().recentBlocked.size(), 2u);
}

TEST_F(DaemonFixture, ReportedLaunchesCloseByTheKnownOwner) {
    start(Tier::gentle, 3600, makeBlock("B", {"org.example.chat"}), 501);
    // Process 12 has no entry, so its owner is unknown when its launch is reported.
    scanner->owners = {{10, 501}, {11, 502}};
    daemon->reportAppLaunch(10, "org.example.chat");
    daemon->reportAppLaunch(11, "org.example.chat");
    daemon->reportAppLaunch(12, "org.example.chat"); // owner can't be read
    daemon->reportAppLaunch(13, "org.example.other");
    // Process 11 belongs to another user and 13 isn't blocked. Process 12 is spared as well: a
    // reported launch needs a known owner in an owned session, unlike the sweep, which closes
    // processes with owner 0.
    EXPECT_EQ(scanner->terminated, (std::vector<std::int32_t>{10}));

    // The running session has to end before the scheduled one can take its place.
    daemon->requestEnd();
    start(Tier::gentle, 3600, makeBlock("Scheduled", {"org.example.chat"}), std::nullopt);
    daemon->reportAppLaunch(12, "org.example.chat");
    // The same process 12 is now closed, because a session without an owner doesn't need to know
    // whose process it is.
    EXPECT_EQ(scanner->terminated, (std::vector<std::int32_t>{12}));
}

TEST(DaemonSweep, NoScannerClosesNothing) {
    auto store = std::make_shared<MemoryStore>();
    Daemon daemon(std::make_shared<FakeClock>(), store, std::make_shared<FakeRandom>(), false, {}, nullptr,
                  Calendar("UTC", 1));
    // Gives the daemon something it would close, so the reported launch and the tick both reach
    // the point where a scanner would be used.
    daemon.setStandingApps({"org.example.Game"}, 501);
    daemon.reportAppLaunch(1, "org.example.Game");
    daemon.tick();
    EXPECT_TRUE(daemon.state().recentBlocked.empty());
    EXPECT_EQ(store->saves(), 0);
}

TEST_F(DaemonFixture, BlockedSitesAreKeptOnlyDuringASession) {
    const BlockedEvent event{BlockedEvent::Kind::host, "example.org", clock->now(), "org.chromium.Chromium"};
    // Clears what the fixture's setup counted, so that the check for zero saves sees just the
    // report below.
    resetCounts();
    daemon->reportBlocked(event);
    EXPECT_TRUE(daemon->state().recentBlocked.empty());
    EXPECT_EQ(store->saves(), 0);

    start(Tier::gentle, 600);
    daemon->reportBlocked(event);
    EXPECT_EQ(daemon->state().recentBlocked, std::vector<BlockedEvent>{event});
    EXPECT_EQ(store->saves(), 1);
    // Recording a blocked site changes nothing that is enforced, so the filter isn't sent
    // anything.
    EXPECT_TRUE(filter->received.empty());
}

TEST_F(DaemonFixture, AgentsOfOtherUsersGetNoSession) {
    std::map<std::uint32_t, std::shared_ptr<RecordingEnforcer>> agents;
    for (std::uint32_t uid : {0u, 501u, 502u}) {
        agents[uid] = std::make_shared<RecordingEnforcer>(EnforcerKind::agent);
        daemon->registerAgent(agents[uid], uid);
    }
    const Session owned = start(Tier::gentle, 600, makeBlock("B"), 501);
    daemon->broadcast();
    // Looks at the last payload, since agents may have received others before the broadcast. User
    // 0 gets the session although 501 owns it.
    EXPECT_EQ(agents[0]->received.back(), (EnforcementPayload{owned, protectedPaths}));
    EXPECT_EQ(agents[501]->received.back(), (EnforcementPayload{owned, protectedPaths}));
    // The agent of another user is still told the protected paths; just the session is withheld.
    EXPECT_EQ(agents[502]->received.back(), (EnforcementPayload{std::nullopt, protectedPaths}));

    daemon->requestEnd();
    const Session unowned = start(Tier::gentle, 600, makeBlock("B"), std::nullopt);
    daemon->broadcast();
    // Without an owner the session goes to all three agents, including 502, which was refused the
    // owned one.
    for (auto& [uid, agent] : agents) {
        EXPECT_EQ(agent->received.back(), (EnforcementPayload{unowned, protectedPaths})) << uid;
    }
}

TEST_F(DaemonFixture, BroadcastWithoutEnforcersOnlySweeps) {
    daemon->unregisterEnforcer(EnforcerKind::filter);
    daemon->setStandingApps({"org.example.Game"}, 501);
    // Set after the standing apps, so that the broadcast's sweep is what closes process 4.
    scanner->running = {{4, "org.example.Game", 501}};
    scanner->terminated.clear();
    daemon->broadcast();
    EXPECT_EQ(scanner->terminated, (std::vector<std::int32_t>{4}));
    EXPECT_TRUE(filter->received.empty());
}

TEST(DaemonNeverClosed, CanCloseIgnoresLetterCase) {
    // Pins the length of the list, so adding or removing an identifier must be matched here.
    EXPECT_EQ(Daemon::neverClosed().size(), 13u);
    // Blocked names are matched exactly, but this check ignores letter case, so another spelling
    // of a protected identifier stays protected.
    EXPECT_FALSE(Daemon::canClose("com.apple.Finder"));
    EXPECT_FALSE(Daemon::canClose("com.halvenmoor.Guard"));
    EXPECT_TRUE(Daemon::canClose("com.apple.Safari"));
}

} // namespace
} // namespace halvenmoor::testing
