#include <gtest/gtest.h>

#include "DaemonTestSupport.h"

// Sessions count on the boot clock within one boot: the fake clock's wall
// reading is set on its own (a change of the system's time), while advance()
// is time that really passes.

namespace halvenmoor::testing {
namespace {

constexpr double hour = 3600;

class DaemonBootClock : public DaemonFixture {
  protected:
    // The daemon as the host runs it: recovered once, which anchors the boot.
    void SetUp() override {
        DaemonFixture::SetUp();
        daemon->recover(bootTime());
    }

    // The kernel's boot time, which moves with the wall clock.
    std::optional<Date> bootTime() const { return clock->now() - clock->bootSeconds(); }

    // The app started again: a new daemon on the same store, recovered.
    std::unique_ptr<Daemon> restart() {
        auto restarted = makeDaemon();
        restarted->registerEnforcer(filter);
        restarted->recover(bootTime());
        return restarted;
    }
};

TEST_F(DaemonBootClock, AWallClockSetForwardDoesNotEndAFirmSession) {
    const Session session = start(Tier::firm, hour);
    clock->set(clock->now() + 2 * hour);
    daemon->tick();
    EXPECT_EQ(daemon->state().activeSession, session);
    EXPECT_TRUE(daemon->state().recentRecords.empty());

    clock->advance(hour); // the hour really passes
    daemon->tick();
    EXPECT_FALSE(daemon->state().activeSession);
    ASSERT_EQ(daemon->state().recentRecords.size(), 1u);
    EXPECT_FALSE(daemon->state().recentRecords[0].endedEarly);
    EXPECT_EQ(daemon->state().recentRecords[0].endedAt, session.endsAt);
}

TEST_F(DaemonBootClock, AWallClockSetBackDoesNotLengthenASession) {
    const Session session = start(Tier::firm, hour);
    clock->set(clock->now() - 2 * hour);
    clock->advance(hour);
    daemon->tick();
    EXPECT_FALSE(daemon->state().activeSession);
    EXPECT_EQ(daemon->state().recentRecords.at(0).endedAt, session.endsAt);
}

// The app started again with the clock an hour ahead must neither end the
// session at once nor record it as kept.
TEST_F(DaemonBootClock, ARestartWithTheClockSetForwardGoesOnCounting) {
    const Session session = start(Tier::firm, hour);
    clock->advance(600);
    clock->set(clock->now() + hour);

    auto restarted = restart();
    restarted->tick();
    EXPECT_EQ(restarted->state().activeSession, session);
    EXPECT_TRUE(restarted->state().recentRecords.empty());
    EXPECT_EQ(filter->received.back().session, session);

    clock->advance(hour - 600 - 1);
    restarted->tick();
    EXPECT_TRUE(restarted->state().activeSession);
    clock->advance(1);
    restarted->tick();
    ASSERT_EQ(restarted->state().recentRecords.size(), 1u);
    EXPECT_FALSE(restarted->state().recentRecords[0].endedEarly);
    EXPECT_EQ(restarted->state().recentRecords[0].endedAt, session.endsAt);
}

TEST_F(DaemonBootClock, AJumpNeitherCompletesNorMovesAnEarlyEndsWait) {
    const Session session = start(Tier::firm, 2 * hour);
    const EndChallenge challenge = daemon->requestEnd();
    EXPECT_EQ(std::get<EndChallenge::Firm>(challenge.value).cooldownEndsAt, session.startedAt + 900);

    clock->set(clock->now() + hour);
    daemon->tick();
    EXPECT_TRUE(daemon->state().activeSession);
    // Asked again after the jump, the wait ends when it always did.
    EXPECT_EQ(std::get<EndChallenge::Firm>(daemon->requestEnd().value).cooldownEndsAt,
              session.startedAt + 900);

    clock->advance(900);
    daemon->tick();
    ASSERT_EQ(daemon->state().recentRecords.size(), 1u);
    EXPECT_TRUE(daemon->state().recentRecords[0].endedEarly);
    EXPECT_EQ(daemon->state().recentRecords[0].endedAt, session.startedAt + 900);
}

// A session that a gentle restart would end only when it came from an
// earlier boot: the kernel's boot time, which the clock drags along, no
// longer decides within the boot.
TEST_F(DaemonBootClock, AGentleSessionOutlivesARestartOfTheAppWithinTheBoot) {
    const Session session = start(Tier::gentle, hour);
    clock->set(clock->now() + 3 * hour); // the boot now seems to come after the start
    auto restarted = restart();
    EXPECT_EQ(restarted->state().activeSession, session);
}

TEST_F(DaemonBootClock, ANewBootRecoversByTheWallClockAndAnchorsItself) {
    struct Case {
        const char* what;
        Tier tier;
        double off; // how long the machine was off
        bool ends;
        bool early;
    };
    const Case cases[] = {
        {"firm, its end passed while off", Tier::firm, 2 * hour, true, false},
        {"firm, time left", Tier::firm, 600, false, false},
        // Kept in another boot's time line: from before this boot, even when
        // the boot time reads otherwise.
        {"gentle, from the earlier boot", Tier::gentle, 600, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock = std::make_shared<FakeClock>();
        store = std::make_shared<MemoryStore>();
        SetUp();
        const Session session = start(c.tier, hour);
        clock->reboot("2c3d4e5f-6071-4283-9495-a6b7c8d9e0f1", 30);
        clock->set(clock->now() + c.off);
        auto restarted = makeDaemon();
        restarted->recover(session.startedAt - 10); // a boot time that says the session came after it

        EXPECT_EQ(restarted->state().bootAnchor->bootID, "2c3d4e5f-6071-4283-9495-a6b7c8d9e0f1");
        EXPECT_EQ(restarted->state().bootAnchor->timeOf(*clock), clock->now());
        EXPECT_EQ(store->stored()->bootAnchor, restarted->state().bootAnchor);
        EXPECT_EQ(restarted->state().activeSession.has_value(), !c.ends);
        if (c.ends) {
            ASSERT_EQ(restarted->state().recentRecords.size(), 1u);
            EXPECT_EQ(restarted->state().recentRecords[0].endedEarly, c.early);
        } else {
            // From here on the new boot's clock counts: a jump ends nothing.
            clock->set(clock->now() + 2 * hour);
            restarted->tick();
            EXPECT_TRUE(restarted->state().activeSession);
        }
    }
}

TEST_F(DaemonBootClock, RecoveringWithoutASessionSavesOnlyANewBootsAnchor) {
    resetCounts();
    restart();
    EXPECT_EQ(store->saves(), 1); // the filter's registration; the anchor is this boot's already

    clock->reboot("2c3d4e5f-6071-4283-9495-a6b7c8d9e0f1");
    resetCounts();
    auto rebooted = makeDaemon();
    rebooted->recover(bootTime());
    EXPECT_EQ(store->saves(), 1);
    EXPECT_EQ(store->stored()->bootAnchor->bootID, "2c3d4e5f-6071-4283-9495-a6b7c8d9e0f1");
    EXPECT_TRUE(filter->received.empty());
}

// When the boot can't be told, the wall clock is all there is.
TEST_F(DaemonBootClock, WithoutABootIdentifierTheWallClockDecides) {
    clock->forgetBoot();
    auto restarted = restart();
    EXPECT_FALSE(restarted->state().bootAnchor);
    restarted->startSession(request(makeBlock("Focus"), Tier::firm, hour), 501);
    clock->set(clock->now() + hour);
    restarted->tick();
    EXPECT_FALSE(restarted->state().activeSession);
}

} // namespace
} // namespace halvenmoor::testing
