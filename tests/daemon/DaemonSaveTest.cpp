#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "DaemonTestSupport.h"
#include "HalvenmoorCore/model/StateCodec.h"
#include "daemon/FileStateStore.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor::testing {
namespace {

Schedule scheduleOf(const Block& block) {
    Schedule schedule;
    schedule.id = Uuid::random();
    schedule.blockID = block.id;
    schedule.tier = Tier::firm;
    schedule.weekdays = {Weekday::monday};
    schedule.start = HourMinute{20, 0};
    schedule.end = HourMinute{21, 0};
    return schedule;
}

// A date past the year 9999 can't be written, so once it was in the state no
// save could succeed any more, silently: a firm session started afterwards
// was lost at the next restart.
TEST(DaemonSave, DatesNoFileCanHoldAreRefusedWhereTheyComeIn) {
    TempFolder folder;
    const auto path = folder / "Halvenmoor/state.json";
    auto clock = std::make_shared<FakeClock>();
    auto store = std::make_shared<FileStateStore>(path.string(), clock);
    Daemon daemon(clock, store, std::make_shared<FakeRandom>(), false, {}, nullptr, Calendar("UTC", 1));

    Block locked = makeBlock("Locked away", {"org.example.chat"});
    locked.lock = BlockLock::timer(clock->now() + 1e12);
    EXPECT_FALSE(daemon.setSchedules(ScheduleSet{{scheduleOf(locked)}, {locked}}));
    EXPECT_TRUE(daemon.state().scheduledBlocks.empty());

    const Session session =
        daemon.startSession(request(makeBlock("Focus", {"org.example.chat"}), Tier::firm, 3600), 501);
    EXPECT_EQ(daemon.saveFailure(), std::nullopt);
    const auto saved = FileStateStore(path.string(), clock).load();
    ASSERT_TRUE(saved);
    ASSERT_TRUE(saved->activeSession);
    EXPECT_EQ(saved->activeSession->id, session.id);

    // A session's own end is checked the same way.
    Daemon late(std::make_shared<FakeClock>(Date::fromUnix(Date::endUnix - 1800)),
                std::make_shared<MemoryStore>(), std::make_shared<FakeRandom>(), false, {}, nullptr,
                Calendar("UTC", 1));
    try {
        late.startSession(request(makeBlock("Focus", {"org.example.chat"}), Tier::gentle, 3600), 501);
        ADD_FAILURE() << "the session was started";
    } catch (const SessionError& error) {
        EXPECT_EQ(error, SessionError::invalidDuration(DurationValidationError::exceedsMax(86400)));
    }
    EXPECT_FALSE(late.state().activeSession);
}

// The operation still succeeds on the state in memory, but the failure is
// kept for its caller until a save works again.
TEST_F(DaemonFixture, AFailedSaveIsReportedUntilASaveSucceeds) {
    EXPECT_EQ(daemon->saveFailure(), std::nullopt);
    store->setFailing(true);
    ::testing::internal::CaptureStderr();
    start(Tier::firm, 3600);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(daemon->state().activeSession);
    EXPECT_EQ(daemon->saveFailure(), "The store can't be written.");
    EXPECT_NE(logged.find("The store can't be written."), std::string::npos);

    store->setFailing(false);
    daemon->cancelPendingEnd();
    EXPECT_EQ(daemon->saveFailure(), std::nullopt);
    ASSERT_TRUE(store->stored());
    EXPECT_TRUE(store->stored()->activeSession);
}

} // namespace
} // namespace halvenmoor::testing
