#include <gtest/gtest.h>

#include "DaemonTestSupport.h"

namespace halvenmoor::testing {
namespace {

TEST_F(DaemonFixture, TickEndsAtExactlyEndsAtOnTime) {
    const Session session = start(Tier::firm, 600);
    clock->advance(599);
    daemon->tick();
    EXPECT_TRUE(daemon->state().activeSession);
    clock->advance(1);
    daemon->tick();
    EXPECT_FALSE(daemon->state().activeSession);
    const SessionRecord record = daemon->state().recentRecords.back();
    EXPECT_FALSE(record.endedEarly);
    EXPECT_EQ(record.endedAt, session.endsAt);
    EXPECT_EQ(filter->received.back().session, std::nullopt);
}

TEST_F(DaemonFixture, TickCompletesADueCooldownAsAnEarlyEnd) {
    start(Tier::firm, 3600);
    daemon->requestEnd();
    clock->advance(899);
    daemon->tick();
    EXPECT_TRUE(daemon->state().activeSession);
    clock->advance(2);
    daemon->tick();
    EXPECT_FALSE(daemon->state().activeSession);
    EXPECT_TRUE(daemon->state().recentRecords.back().endedEarly);
    EXPECT_EQ(daemon->state().recentRecords.back().endedAt, clock->now());
}

// A tick that finds nothing to do writes nothing, even with a session
// running and a full process list to look through.
TEST_F(DaemonFixture, QuietTickSavesNothing) {
    start(Tier::gentle, 3600, makeBlock("B", {"org.example.chat"}));
    for (std::int32_t pid = 1; pid <= 500; ++pid) {
        scanner->running.push_back(RunningApp{pid, "org.example.app" + std::to_string(pid), 501});
    }
    for (int i = 0; i < 5; ++i) {
        clock->advance(0.5);
        daemon->tick();
    }
    EXPECT_EQ(scanner->scans, 5);
    EXPECT_EQ(store->saves(), 0);
    EXPECT_TRUE(filter->received.empty());
}

// ---- Schedules ------------------------------------------------------------------------

class DaemonSchedules : public DaemonFixture {
  protected:
    // Every day from 09:00 to 10:00 (UTC).
    Schedule schedule(const Block& block, Tier tier = Tier::gentle, HourMinute from = {9, 0},
                      HourMinute to = {10, 0}) {
        Schedule s;
        s.id = Uuid::random();
        s.blockID = block.id;
        s.tier = tier;
        s.weekdays = std::set<Weekday>(allWeekdays.begin(), allWeekdays.end());
        s.start = from;
        s.end = to;
        s.enabled = true;
        return s;
    }

    Date at(double secondsAfterNine) const { return monday0900() + secondsAfterNine; }

    Block block = makeBlock("Mornings", {"org.example.chat"});
};

TEST_F(DaemonSchedules, FiresOnlyWithAMinuteLeft) {
    const Schedule s = schedule(block);
    daemon->setSchedules(ScheduleSet{{s}, {block}});
    EXPECT_TRUE(filter->received.empty()); // setting schedules fires nothing by itself

    clock->set(at(3600 - 59));
    daemon->tick();
    EXPECT_FALSE(daemon->state().activeSession);
    EXPECT_TRUE(daemon->state().firedOccurrences.empty());

    clock->set(at(3600 - 60));
    daemon->tick();
    const auto session = daemon->state().activeSession;
    ASSERT_TRUE(session);
    EXPECT_EQ(session->endsAt, at(3600));
    EXPECT_EQ(session->duration(), 60);
    EXPECT_EQ(session->ownerUID, std::nullopt);
    EXPECT_EQ(session->blockID, block.id);
    EXPECT_EQ(daemon->state().firedOccurrences.at(s.id), monday0900());
    EXPECT_EQ(store->stored(), daemon->state());
}

TEST_F(DaemonSchedules, OneScheduleAtATimeInStoredOrder) {
    Block other = makeBlock("Other", {"org.example.game"});
    const Schedule first = schedule(block);
    const Schedule second = schedule(other, Tier::gentle, {9, 0}, {11, 0});
    daemon->setSchedules(ScheduleSet{{first, second}, {block, other}});

    clock->set(at(10));
    daemon->tick();
    EXPECT_EQ(daemon->state().activeSession->blockID, block.id);
    EXPECT_FALSE(daemon->state().firedOccurrences.contains(second.id));

    daemon->requestEnd(); // the user ends it early
    clock->set(at(20));
    daemon->tick();
    EXPECT_EQ(daemon->state().activeSession->blockID, other.id);
    EXPECT_EQ(daemon->state().activeSession->endsAt, at(7200));
}

TEST_F(DaemonSchedules, AnEndedOccurrenceStaysEndedUntilTheNextOne) {
    const Schedule s = schedule(block);
    daemon->setSchedules(ScheduleSet{{s}, {block}});
    clock->set(at(0));
    daemon->tick();
    daemon->requestEnd();
    clock->set(at(30));
    daemon->tick();
    EXPECT_FALSE(daemon->state().activeSession);

    clock->set(at(86400 + 5)); // Tuesday 09:00:05
    daemon->tick();
    ASSERT_TRUE(daemon->state().activeSession);
    EXPECT_EQ(daemon->state().firedOccurrences.at(s.id), at(86400));
}

TEST_F(DaemonSchedules, MissingBlockNeverFiresOrMarks) {
    daemon->setSchedules(ScheduleSet{{schedule(block)}, {}});
    clock->set(at(10));
    daemon->tick();
    EXPECT_FALSE(daemon->state().activeSession);
    EXPECT_TRUE(daemon->state().firedOccurrences.empty());
}

TEST_F(DaemonSchedules, DroppingAScheduleDropsItsMark) {
    const Schedule s = schedule(block);
    daemon->setSchedules(ScheduleSet{{s}, {block}});
    clock->set(at(10));
    daemon->tick();
    daemon->requestEnd();

    daemon->setSchedules(ScheduleSet{{}, {block}});
    EXPECT_TRUE(daemon->state().firedOccurrences.empty());
    daemon->setSchedules(ScheduleSet{{s}, {block}});
    clock->set(at(20));
    daemon->tick();
    EXPECT_TRUE(daemon->state().activeSession);
}

TEST_F(DaemonSchedules, AFailedStartStaysMarked) {
    const Schedule locked = schedule(block, Tier::locked);
    daemon->setSchedules(ScheduleSet{{locked}, {block}});
    clock->set(at(10));
    daemon->tick();
    EXPECT_FALSE(daemon->state().activeSession);
    EXPECT_EQ(daemon->state().firedOccurrences.at(locked.id), monday0900());

    const int saves = store->saves();
    clock->set(at(20));
    daemon->tick();
    EXPECT_EQ(store->saves(), saves);
}

TEST_F(DaemonSchedules, MarksSurviveARestart) {
    daemon->setSchedules(ScheduleSet{{schedule(block)}, {block}});
    clock->set(at(10));
    daemon->tick();
    daemon->requestEnd();

    auto restarted = makeDaemon();
    restarted->recover(std::nullopt);
    clock->set(at(20));
    restarted->tick();
    EXPECT_FALSE(restarted->state().activeSession);
}

// In London the clocks go back on Sunday 25 October 2026, so the day-long
// window that begins on Saturday 24 October at 09:00 (08:00 UTC) ends 25 hours
// later, on Sunday at 09:00 (09:00 UTC): longer than a gentle session may run.
TEST_F(DaemonSchedules, ADayLongWindowOnTheFallBackDayStartsCappedAtTheTiersLongest) {
    daemon = std::make_unique<Daemon>(clock, store, random, false, protectedPaths, scanner,
                                      Calendar("Europe/London", 2));
    daemon->registerEnforcer(filter);
    Schedule s = schedule(block, Tier::gentle, {9, 0}, {9, 0});
    s.weekdays = {Weekday::saturday};
    daemon->setSchedules(ScheduleSet{{s}, {block}});

    const Date windowStart = Date::fromUnix(1792828800); // 2026-10-24 08:00:00 UTC
    const Date windowEnd = Date::fromUnix(1792918800);   // 2026-10-25 09:00:00 UTC
    ASSERT_EQ(s.occurrence(windowStart, Calendar("Europe/London", 2)),
              (DateInterval{windowStart, windowEnd}));

    clock->set(windowStart + 10);
    daemon->tick();
    const auto session = daemon->state().activeSession;
    ASSERT_TRUE(session);
    EXPECT_EQ(session->tier, Tier::gentle);
    EXPECT_EQ(session->startedAt, windowStart + 10);
    EXPECT_EQ(session->endsAt, windowStart + 10 + 86400);
    EXPECT_EQ(daemon->state().firedOccurrences.at(s.id), windowStart);

    // Ended on time, it doesn't start again for the rest of the window.
    clock->set(session->endsAt);
    daemon->tick();
    EXPECT_FALSE(daemon->state().activeSession);
    clock->set(windowEnd - 120);
    daemon->tick();
    EXPECT_FALSE(daemon->state().activeSession);
}

} // namespace
} // namespace halvenmoor::testing
