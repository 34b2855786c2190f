/*
 * Takes a daemon through construction, start, early end, recovery and uninstall, checking its
 * state in memory, the saved copy and the payloads its enforcers receive. Tests on the fixture
 * share one fake clock, store and random source, so a second daemon made from them loads what the
 * first one saved. The fixture's start() clears the save and payload counts before it returns, so
 * later counts cover just what follows; tests that check the start itself call startSession
 * directly. Advancing the clock ends nothing by itself: an expired session stays active until a
 * tick, a recovery or a new start deals with it.
 */
#include <cmath>
#include <deque>
#include <functional>

#include <gtest/gtest.h>

#include "DaemonTestSupport.h"

namespace halvenmoor::testing {
namespace {

// ---- Construction and the registry -------------------------------------------

TEST(DaemonConstruction, LoadFailureGivesEmptyStateWithTheGuardArgument) {
    auto store = std::make_shared<MemoryStore>();
    // Must be set before the daemon is built, because the constructor does the loading.
    store->setFailingLoad(true);
    Daemon daemon(std::make_shared<FakeClock>(), store, std::make_shared<FakeRandom>(), true, {}, nullptr,
                  Calendar("UTC", 1));
    // Comparing the whole state, with the guard flag as the one difference from empty, catches any
    // other field that a failed load leaves changed.
    DaemonState expected = DaemonState::empty();
    expected.guardAvailable = true;
    EXPECT_EQ(daemon.state(), expected);
    // A failed load must not write the empty state back over whatever the store holds.
    EXPECT_EQ(store->saves(), 0);
}

// The guard flag comes from the constructor's argument and the filter flag stays down until a
// filter registers, since both describe the running process. The accessibility grant is carried
// over from the saved state.
TEST(DaemonConstruction, LoadedFlagsAreResetAndNothingIsSaved) {
    auto store = std::make_shared<MemoryStore>();
    DaemonState saved;
    saved.guardAvailable = true;
    saved.filterAvailable = true;
    saved.accessibilityGranted = true;
    store->setStored(saved);
    Daemon daemon(std::make_shared<FakeClock>(), store, std::make_shared<FakeRandom>(), false, {}, nullptr,
                  Calendar("UTC", 1));
    EXPECT_FALSE(daemon.state().guardAvailable);
    EXPECT_FALSE(daemon.state().filterAvailable);
    EXPECT_TRUE(daemon.state().accessibilityGranted);
    EXPECT_EQ(store->saves(), 0);
}

// Enforcers are kept one per kind, so registering a second filter replaces the fixture's. Saves
// follow the flags in the state: kinds without a flag, such as the agent, are registered without a
// save.
TEST_F(DaemonFixture, RegistryReplacesByKindAndSavesOnlyForFlags) {
    EXPECT_TRUE(daemon->state().filterAvailable);
    auto second = std::make_shared<RecordingEnforcer>(EnforcerKind::filter);
    daemon->registerEnforcer(second);
    start(Tier::gentle, 600);
    daemon->requestEnd();
    EXPECT_TRUE(filter->received.empty());
    // start() clears what the fixture's own filter received, not this one's, so both the start's
    // payload and the end's are still here: two.
    EXPECT_EQ(second->received.size(), 2u);

    store->resetSaves();
    auto agent = std::make_shared<RecordingEnforcer>(EnforcerKind::agent);
    daemon->registerEnforcer(agent);
    // The same agent is registered both as an enforcer and under its user, yet the prompt below
    // reaches it once.
    daemon->registerAgent(agent, 501);
    EXPECT_EQ(store->saves(), 0);
    EXPECT_EQ(daemon->registeredKinds(), (std::set<EnforcerKind>{EnforcerKind::filter, EnforcerKind::agent}));
    EXPECT_TRUE(daemon->hasAgent(501));
    daemon->promptAgentAccessibility();
    EXPECT_EQ(agent->prompts, 1);

    // No guard was registered here and the flag was already down, but unregistering this kind
    // still saves once.
    daemon->unregisterEnforcer(EnforcerKind::guardExt);
    EXPECT_EQ(store->saves(), 1);
    EXPECT_FALSE(store->stored()->guardAvailable);
    daemon->unregisterEnforcer(EnforcerKind::filter);
    EXPECT_FALSE(daemon->pingEnforcer(EnforcerKind::filter));
    EXPECT_FALSE(store->stored()->filterAvailable);

    store->resetSaves();
    // The flag is already false, so setting it again saves nothing; the change to true below saves
    // once.
    daemon->setAccessibility(false);
    EXPECT_EQ(store->saves(), 0);
    daemon->setAccessibility(true);
    EXPECT_EQ(store->saves(), 1);
}

// ---- Starting -----------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    Tier tier;
    // In seconds. The accepted range is 60 to 86400, so 59 and 86401 lie just outside it. NaN
    // compares false with both limits and has to be refused explicitly, here as too short.
    double duration;
    // Entries that are bare hosts need a registered filter; the case with "example.org" and no
    // filter is refused for that reason.
    std::vector<std::string> websites;
    bool withFilter;
    // When set, a firm session with one second left and a pending end request is in place before
    // the refused start.
    bool sessionRunning;
    SessionError expected;
};

// A start must be checked completely before it changes anything: each case compares the state, the
// number of saves and the number of broadcasts from before and after the refusal.
TEST(DaemonStart, RefusalsLeaveEverythingAsItWas) {
    const std::vector<RefusalCase> cases{
        {"59 s gentle",
         Tier::gentle,
         59,
         {},
         true,
         false,
         SessionError::invalidDuration(DurationValidationError::tooShort())},
        {"NaN length",
         Tier::firm,
         std::nan(""),
         {},
         true,
         false,
         SessionError::invalidDuration(DurationValidationError::tooShort())},
        {"over a day firm",
         Tier::firm,
         86401,
         {},
         true,
         false,
         SessionError::invalidDuration(DurationValidationError::exceedsMax(86400))},
        {"locked without guard",
         Tier::locked,
         3600,
         {},
         true,
         false,
         SessionError::invalidDuration(DurationValidationError::guardRequired())},
        {"hosts without filter",
         Tier::gentle,
         600,
         {"example.org"},
         false,
         false,
         SessionError::filterUnavailable()},
        {"session still running", Tier::gentle, 600, {}, true, true, SessionError::alreadyActive()},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<FakeClock>();
        auto store = std::make_shared<MemoryStore>();
        DaemonState saved;
        // A successful start empties this list, so an entry in it reveals a refused start that
        // cleared it too soon.
        saved.recentBlocked.push_back(
            BlockedEvent{BlockedEvent::Kind::app, "org.example.Game", clock->now() - 30, {}});
        store->setStored(saved);
        auto random = std::make_shared<FakeRandom>();
        Daemon daemon(clock, store, random, false, {}, nullptr, Calendar("UTC", 1));
        auto filter = std::make_shared<RecordingEnforcer>(EnforcerKind::filter);
        if (c.withFilter) {
            daemon.registerEnforcer(filter);
        }
        if (c.sessionRunning) {
            daemon.startSession(request(makeBlock("Running"), Tier::firm, 3600), 501);
            daemon.requestEnd(); // a pending challenge that must survive
            // 3599 of 3600 seconds leaves the session running, not expired, so the new start is
            // refused instead of replacing it. No tick may run here: the 900 second wait is over,
            // and a tick would end the session early.
            clock->advance(3599);
            // Starting the running session emptied the list seeded above, so it needs a new entry.
            daemon.reportBlocked(
                BlockedEvent{BlockedEvent::Kind::host, "example.org", clock->now(), std::nullopt});
        }
        ASSERT_FALSE(daemon.state().recentBlocked.empty());
        const DaemonState before = daemon.state();
        const int saves = store->saves();
        const std::size_t broadcasts = filter->received.size();

        try {
            daemon.startSession(request(makeBlock("New", {}, c.websites), c.tier, c.duration), 501);
            ADD_FAILURE() << "the start was not refused";
        } catch (const SessionError& error) {
            EXPECT_EQ(error, c.expected);
        }
        EXPECT_EQ(daemon.state(), before);
        EXPECT_EQ(store->saves(), saves);
        EXPECT_EQ(filter->received.size(), broadcasts);
        if (c.sessionRunning) {
            // The challenge text is not part of the state, so the comparison above can't show
            // whether it was lost. Submitting it can.
            EXPECT_TRUE(daemon.submitEndChallenge("Challenge-1"));
        }
    }
}

TEST_F(DaemonFixture, StartBuildsTheSessionSavesAndBroadcasts) {
    // Gives the start something to clear; the list is checked to be empty afterwards.
    daemon->reportBlocked(BlockedEvent{BlockedEvent::Kind::host, "a.org", clock->now(), std::nullopt});
    Block block = makeBlock("Deep work", {"org.example.Chat"});
    block.challenge = ChallengeSpec{ChallengeStyle::words, 80};
    // Read after the blocked event is reported, so the difference of one below belongs to the
    // start alone.
    const int savesBefore = store->saves();
    // 60 seconds is the shortest length accepted. Calling the daemon directly keeps the counts
    // that the fixture's start() would reset.
    const Session session = daemon->startSession(request(block, Tier::firm, 60), 501);

    EXPECT_EQ(session.blockID, block.id);
    EXPECT_EQ(session.blockName, "Deep work");
    EXPECT_EQ(session.startedAt, clock->now());
    EXPECT_EQ(session.endsAt, clock->now() + 60);
    EXPECT_EQ(session.rules.bundleIDs, std::set<std::string>{"org.example.Chat"});
    // The block asks for 80 words; the session gets the clamped count of 50, while the block
    // itself is left as it was.
    EXPECT_EQ(session.challenge, (ChallengeSpec{ChallengeStyle::words, 50}));
    EXPECT_EQ(session.ownerUID, 501u);
    EXPECT_FALSE(session.pendingEnd);
    EXPECT_EQ(daemon->state().activeSession, session);
    EXPECT_TRUE(daemon->state().recentBlocked.empty());
    EXPECT_EQ(store->saves(), savesBefore + 1);
    EXPECT_EQ(store->stored()->activeSession, session);
    ASSERT_EQ(filter->received.size(), 1u);
    EXPECT_EQ(filter->received[0], (EnforcementPayload{session, protectedPaths}));
}

// Characters are held to 16 to 512 and words to 3 to 50. A count inside its range, such as 7
// words, passes unchanged.
TEST_F(DaemonFixture, ChallengeCountIsClampedToItsStyle) {
    const std::vector<std::pair<ChallengeSpec, ChallengeSpec>> cases{
        {{ChallengeStyle::characters, 5}, {ChallengeStyle::characters, 16}},
        {{ChallengeStyle::characters, 600}, {ChallengeStyle::characters, 512}},
        {{ChallengeStyle::words, 1}, {ChallengeStyle::words, 3}},
        {{ChallengeStyle::words, 80}, {ChallengeStyle::words, 50}},
        {{ChallengeStyle::words, 7}, {ChallengeStyle::words, 7}},
    };
    for (const auto& [given, expected] : cases) {
        Block block = makeBlock("B");
        block.challenge = given;
        EXPECT_EQ(start(Tier::gentle, 600, block).challenge, expected);
        // A gentle session ends at once on request, which clears the way for the next start;
        // without this the next one would be refused as already active.
        daemon->requestEnd();
    }
}

TEST_F(DaemonFixture, BlocksWithoutHostRulesNeedNoFilter) {
    daemon->unregisterEnforcer(EnforcerKind::filter);
    // An entry with a path is not a host rule, so it starts without a filter, whereas the bare
    // host "example.org" is refused.
    EXPECT_NO_THROW(start(Tier::gentle, 600, makeBlock("Paths", {}, {"example.org/news"})));
    daemon->requestEnd();
    EXPECT_NO_THROW(start(Tier::gentle, 600, makeBlock("Apps", {"org.example.Game"})));
}

// An expired session that no tick has ended yet goes into history, ended on
// time, before the new one replaces it.
TEST_F(DaemonFixture, ExpiredSessionIsRecordedBeforeItIsReplaced) {
    const Session old = start(Tier::firm, 3600, makeBlock("Old"));
    clock->advance(3600 + 1);
    // The old session ended one second ago, so the start closes it and goes ahead instead of
    // reporting one already active.
    const Session fresh = daemon->startSession(request(makeBlock("New"), Tier::gentle, 600), 501);

    const DaemonState state = daemon->state();
    EXPECT_EQ(state.activeSession, fresh);
    ASSERT_EQ(state.recentRecords.size(), 1u);
    // The record carries the planned end at 3600 seconds, not the 3601 at which the daemon noticed
    // it, and doesn't count as ended early.
    EXPECT_EQ(state.recentRecords[0],
              (SessionRecord{old.id, "Old", Tier::firm, old.startedAt, old.endsAt, false, std::nullopt}));
    EXPECT_EQ(store->stored(), state);
}

// The new request is checked before the expired session is closed. A length of 30 seconds is
// refused, and the old session must still be there for a later tick to record.
TEST_F(DaemonFixture, RefusedStartKeepsTheExpiredSessionUnrecorded) {
    start(Tier::firm, 3600);
    clock->advance(4000);
    const DaemonState before = daemon->state();
    EXPECT_THROW(daemon->startSession(request(makeBlock("New"), Tier::gentle, 30), 501), SessionError);
    EXPECT_EQ(daemon->state(), before);
    // The next tick still ends it on time.
    daemon->tick();
    ASSERT_EQ(daemon->state().recentRecords.size(), 1u);
    // The tick comes 4000 seconds after the start but records the planned end at 3600.
    EXPECT_EQ(daemon->state().recentRecords[0].endedAt, before.activeSession->endsAt);
}

// ---- Ending early -------------------------------------------------------------------

TEST_F(DaemonFixture, EarlyEndByTier) {
    try {
        daemon->requestEnd();
        ADD_FAILURE();
    } catch (const SessionError& e) {
        EXPECT_EQ(e, SessionError::noActiveSession());
    }

    const Session gentle = start(Tier::gentle, 600);
    clock->advance(100);
    // A gentle session needs no text or wait: the request itself ends it, and the record's end is
    // the current time, 100 of 600 seconds in.
    EXPECT_EQ(daemon->requestEnd(), EndChallenge::ended());
    EXPECT_FALSE(daemon->state().activeSession);
    EXPECT_EQ(daemon->state().recentRecords.back(),
              (SessionRecord{gentle.id, "Focus", Tier::gentle, gentle.startedAt, clock->now(), true,
                             std::nullopt}));
    EXPECT_EQ(filter->received.back().session, std::nullopt);

    // Shares the fixture's store, whose gentle session has already ended, so this daemon starts
    // without one. The guard argument is what allows a locked session.
    auto guarded = makeDaemon(true);
    guarded->startSession(request(makeBlock("Locked"), Tier::locked, 3600), 501);
    const DaemonState before = guarded->state();
    try {
        guarded->requestEnd();
        ADD_FAILURE();
    } catch (const SessionError& e) {
        EXPECT_EQ(e, SessionError::tierForbidsEarlyEnd());
    }
    EXPECT_EQ(guarded->state(), before);
    EXPECT_FALSE(guarded->canUninstall());
    EXPECT_FALSE(guarded->purgeForUninstall());
}

// Asking again replaces the text but keeps the wait that the first request began. Either the
// newest text or the end of the wait is enough to end a firm session early.
TEST_F(DaemonFixture, FirmEndGivesAFreshTextPerRequestAndOneCooldown) {
    Block block = makeBlock("Firm");
    block.challenge = ChallengeSpec{ChallengeStyle::words, 4};
    start(Tier::firm, 7200, block);
    const Date first = clock->now();

    EXPECT_FALSE(daemon->submitEndChallenge("Challenge-1")); // nothing requested yet
    const EndChallenge a = daemon->requestEnd();
    EXPECT_EQ(a, EndChallenge::firm("Challenge-1", first + 900));
    EXPECT_EQ(store->saves(), 1);
    EXPECT_EQ(daemon->state().activeSession->pendingEnd, (PendingEnd{first, first + 900}));

    clock->advance(300);
    const EndChallenge b = daemon->requestEnd();
    // Asked again at 300 seconds, the wait still ends at 900, not at 1200, so repeated requests
    // can't postpone it.
    EXPECT_EQ(b, EndChallenge::firm("Challenge-2", first + 900));
    EXPECT_EQ(store->saves(), 1); // the cooldown doesn't move, so nothing to save
    EXPECT_EQ(random->asked().back(), std::make_pair(ChallengeStyle::words, std::int64_t{4}));

    // The match is exact: the replaced text, another case, a trailing space, nothing at all and an
    // extra letter all fail, and a wrong try leaves the session running.
    for (const char* wrong : {"Challenge-1", "challenge-2", "Challenge-2 ", "", "Challenge-2x"}) {
        EXPECT_FALSE(daemon->submitEndChallenge(wrong)) << wrong;
    }
    EXPECT_TRUE(daemon->state().activeSession);
    // Accepted 300 seconds in, well before the 900 second wait is over.
    EXPECT_TRUE(daemon->submitEndChallenge("Challenge-2"));
    EXPECT_FALSE(daemon->state().activeSession);
    EXPECT_TRUE(daemon->state().recentRecords.back().endedEarly);
    EXPECT_EQ(daemon->state().recentRecords.back().endedAt, clock->now());
    EXPECT_FALSE(daemon->submitEndChallenge("Challenge-2"));
}

TEST_F(DaemonFixture, CancelForgetsTheTextAndTheWait) {
    start(Tier::firm, 7200);
    daemon->requestEnd();
    daemon->cancelPendingEnd();
    EXPECT_FALSE(daemon->state().activeSession->pendingEnd);
    EXPECT_EQ(store->stored(), daemon->state());
    EXPECT_FALSE(daemon->submitEndChallenge("Challenge-1"));

    // A new request starts a new wait from now.
    clock->advance(60);
    // The cancelled wait would have ended at 900 seconds; the new one, begun at 60, ends at 960.
    EXPECT_EQ(daemon->requestEnd(), EndChallenge::firm("Challenge-2", clock->now() + 900));
}

// The wait is saved with the session and outlives the daemon, but the text is held in memory only.
// After a restart the user has to request a new text, without the wait beginning again.
TEST_F(DaemonFixture, RestartKeepsTheWaitButNotTheText) {
    start(Tier::firm, 7200);
    const EndChallenge first = daemon->requestEnd();
    const Date cooldownEnd = std::get<EndChallenge::Firm>(first.value).cooldownEndsAt;

    auto restarted = makeDaemon();
    restarted->recover(std::nullopt);
    EXPECT_TRUE(restarted->state().activeSession->pendingEnd);
    EXPECT_FALSE(restarted->submitEndChallenge("Challenge-1"));
    clock->advance(120);
    // At 120 seconds the restored wait has 780 left. The number in the text goes on from the first
    // daemon's because both use the same random source.
    EXPECT_EQ(restarted->requestEnd(), EndChallenge::firm("Challenge-2", cooldownEnd));
    EXPECT_TRUE(restarted->submitEndChallenge("Challenge-2"));
}

// A source that can't make an unpredictable text fails the request; nothing
// changes and the earlier text still works.
TEST_F(DaemonFixture, FailingRandomSourceFailsTheRequestAndChangesNothing) {
    start(Tier::firm, 7200);
    random->setFailing(true);
    EXPECT_THROW(daemon->requestEnd(), RandomSourceError);
    EXPECT_FALSE(daemon->state().activeSession->pendingEnd);
    EXPECT_EQ(store->saves(), 0);
    // With no text outstanding, an empty submission must not match the missing one.
    EXPECT_FALSE(daemon->submitEndChallenge(""));

    random->setFailing(false);
    daemon->requestEnd(); // Challenge-2 (the failed call was the first)
    const DaemonState afterRequest = daemon->state();
    random->setFailing(true);
    EXPECT_THROW(daemon->requestEnd(), RandomSourceError);
    EXPECT_EQ(daemon->state(), afterRequest);

    random->setFailing(false);
    // An empty text counts as a failure of the source too; handing it out would let an empty
    // submission end the session.
    random->setNextText("");
    EXPECT_THROW(daemon->requestEnd(), RandomSourceError);
    EXPECT_FALSE(daemon->submitEndChallenge(""));
    EXPECT_TRUE(daemon->submitEndChallenge("Challenge-2"));
}

// ---- Recovery ------------------------------------------------------------------------

TEST(DaemonRecover, EndsOrContinuesBySessionAndBoot) {
    enum class Outcome { endedEarly, endedOnTime, continues };
    struct Case {
        const char* name;
        Tier tier;
        double startOffset;               // session start relative to the clock at recovery
        std::optional<double> bootOffset; // boot relative to the clock; none: unknown
        Outcome expected;
    };
    const double hour = 3600;
    // Each session lasts an hour, so a start at -600 leaves 3000 seconds and one at -7200 ended
    // 3600 seconds ago. A gentle session continues only if the boot is known to precede its start;
    // a firm one continues whatever the boot. Once the end has passed, the cases here are recorded
    // as ended on time.
    const std::vector<Case> cases{
        {"gentle, boot unknown", Tier::gentle, -600, std::nullopt, Outcome::endedEarly},
        {"gentle, started before boot", Tier::gentle, -600, -300, Outcome::endedEarly},
        {"gentle, started after boot", Tier::gentle, -600, -900, Outcome::continues},
        {"gentle after boot, expired", Tier::gentle, -2 * hour, -3 * hour, Outcome::endedOnTime},
        {"firm, started before boot", Tier::firm, -600, -300, Outcome::continues},
        {"firm, boot unknown", Tier::firm, -600, std::nullopt, Outcome::continues},
        {"firm an hour after its end", Tier::firm, -2 * hour, -300, Outcome::endedOnTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<FakeClock>();
        auto store = std::make_shared<MemoryStore>();
        Session session;
        session.id = Uuid::random();
        session.blockName = "B";
        session.tier = c.tier;
        session.startedAt = clock->now() + c.startOffset;
        session.endsAt = session.startedAt + hour;
        // Holds no boot anchor, so the boot time passed to recover() is what decides. With an
        // anchor from the running boot it would not.
        DaemonState saved;
        saved.activeSession = session;
        store->setStored(saved);

        Daemon daemon(clock, store, std::make_shared<FakeRandom>(), false, {"/p"}, nullptr,
                      Calendar("UTC", 1));
        auto filter = std::make_shared<RecordingEnforcer>(EnforcerKind::filter);
        daemon.registerEnforcer(filter);
        // The filter has to be registered before this call, or it would miss the single broadcast
        // that recovery sends.
        daemon.recover(c.bootOffset ? std::optional<Date>(clock->now() + *c.bootOffset) : std::nullopt);

        ASSERT_EQ(filter->received.size(), 1u);
        if (c.expected == Outcome::continues) {
            EXPECT_EQ(daemon.state().activeSession, session);
            EXPECT_EQ(filter->received[0].session, session);
            EXPECT_TRUE(daemon.state().recentRecords.empty());
        } else {
            EXPECT_FALSE(daemon.state().activeSession);
            EXPECT_EQ(filter->received[0].session, std::nullopt);
            ASSERT_EQ(daemon.state().recentRecords.size(), 1u);
            const SessionRecord record = daemon.state().recentRecords[0];
            EXPECT_EQ(record.endedEarly, c.expected == Outcome::endedEarly);
            EXPECT_EQ(record.endedAt, c.expected == Outcome::endedOnTime ? session.endsAt : clock->now());
        }
    }
}

TEST_F(DaemonFixture, RecoverWithoutSessionBroadcastsNothing) {
    // Drops the save made when the fixture registered its filter, so that the count below is
    // recovery's own.
    resetCounts();
    daemon->recover(std::nullopt);
    EXPECT_TRUE(filter->received.empty());
    EXPECT_EQ(store->saves(), 1); // this boot's new anchor, and nothing else
}

// ---- Uninstalling ------------------------------------------------------------------

TEST_F(DaemonFixture, PurgeRefusesFirmAndLockedAndChangesNothing) {
    start(Tier::firm, 3600);
    daemon->requestEnd();
    const DaemonState before = daemon->state();
    EXPECT_FALSE(daemon->canUninstall());
    EXPECT_FALSE(daemon->purgeForUninstall());
    EXPECT_EQ(daemon->state(), before);
    EXPECT_EQ(store->purges(), 0);
    // The refused purge must also leave the pending text usable, which the state comparison can't
    // show.
    EXPECT_TRUE(daemon->submitEndChallenge("Challenge-1"));
}

TEST_F(DaemonFixture, PurgeDuringGentleSessionRecordsThenEmpties) {
    start(Tier::gentle, 3600);
    EXPECT_TRUE(daemon->canUninstall());
    EXPECT_TRUE(daemon->purgeForUninstall());
    EXPECT_EQ(daemon->state(), DaemonState::empty());
    EXPECT_EQ(store->purges(), 1);
    // The record was saved and sent before the state was emptied.
    ASSERT_EQ(filter->received.size(), 2u);
    // The first payload already carries no session: the gentle one was ended and announced before
    // the purge went on.
    EXPECT_EQ(filter->received[0].session, std::nullopt);
    EXPECT_TRUE(daemon->pingEnforcer(EnforcerKind::filter));
    // Emptying the state lowers the flag although the filter is still registered and answers the
    // ping, so the two can differ after a purge.
    EXPECT_FALSE(daemon->state().filterAvailable);
}

// The host runs operations from a first-in, first-out queue. A start that
// arrives while the purge waits for its enforcers runs after the purge, so the
// tier check and the emptying can't be split and the new session survives.
TEST_F(DaemonFixture, PurgeCannotBeSplitByAQueuedStart) {
    std::deque<std::function<void()>> queue;
    bool purged = false;
    // Comes before the callback is set, because the callback fires once and the start's own
    // broadcast would use it up.
    start(Tier::gentle, 3600);
    filter->onApply = [&] {
        // Runs inside the purge's broadcast but only queues the start, so the purge finishes
        // first.
        queue.emplace_back([&] { daemon->startSession(request(makeBlock("Firm"), Tier::firm, 3600), 501); });
    };
    queue.emplace_back([&] { purged = daemon->purgeForUninstall(); });
    while (!queue.empty()) {
        auto next = std::move(queue.front());
        queue.pop_front();
        next();
    }
    EXPECT_TRUE(purged);
    ASSERT_TRUE(daemon->state().activeSession);
    EXPECT_EQ(daemon->state().activeSession->tier, Tier::firm);
    // The store must hold the new session as well; a purge that emptied it late would lose the
    // session at the next restart.
    EXPECT_EQ(store->stored()->activeSession, daemon->state().activeSession);
}

// Should an enforcer break the rule and start a session from inside the
// purge's wait, that session is kept and nothing is purged.
TEST_F(DaemonFixture, PurgeKeepsASessionStartedDuringItsWait) {
    start(Tier::gentle, 3600);
    // Fires when the purge announces the end of the gentle session. The purge has to look again
    // for an active session after that broadcast, before it empties anything.
    filter->onApply = [&] { daemon->startSession(request(makeBlock("Firm"), Tier::firm, 3600), 501); };
    EXPECT_FALSE(daemon->purgeForUninstall());
    ASSERT_TRUE(daemon->state().activeSession);
    EXPECT_EQ(daemon->state().activeSession->tier, Tier::firm);
    EXPECT_EQ(store->purges(), 0);
    // The gentle session had already ended when the purge stopped, so its record stays.
    EXPECT_EQ(daemon->state().recentRecords.size(), 1u);
}

TEST(DaemonConstantTimeEquals, ComparesBytes) {
    EXPECT_TRUE(constantTimeEquals("", ""));
    EXPECT_TRUE(constantTimeEquals("Ab9 x", "Ab9 x"));
    // A matching beginning is not enough: the lengths must agree too.
    EXPECT_FALSE(constantTimeEquals("abc", "abcd"));
    EXPECT_FALSE(constantTimeEquals("abcd", "abce"));
    EXPECT_FALSE(constantTimeEquals("é", "e\xcc\x81")); // same look, different bytes
}

TEST_F(DaemonFixture, SaveFailuresAreIgnored) {
    store->setFailing(true);
    const Session session = start(Tier::gentle, 600);
    EXPECT_EQ(daemon->state().activeSession, session);
    store->setFailing(false);
    daemon->requestEnd();
    // Each save writes the whole state, so the first one that works also brings the store up to
    // date with the start it missed.
    EXPECT_EQ(store->stored(), daemon->state());
}

} // namespace
} // namespace halvenmoor::testing
