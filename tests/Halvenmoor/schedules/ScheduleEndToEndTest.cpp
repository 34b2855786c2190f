// The real executable in the background, as the login agent starts it, with a
// home folder of its own: a schedule saved through the store for the next
// minute starts its session at that minute, and the session ends at the
// schedule's end.

#include <filesystem>
#include <fstream>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "HalvenmoorCore/model/StateCodec.h"
#include "HalvenmoorCore/stores/BlocksFile.h"
#include "HalvenmoorCore/stores/SchedulesStore.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/FileRead.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/platform/desktop/PrivateSessionBus.h"
#include "tests/support/AppHome.h"
#include "tests/support/OwnProcessView.h"

#ifndef HALVENMOOR_APP_PATH
#error "The end-to-end tests need the path of the Halvenmoor executable."
#endif

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;

class ScheduleEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HALVENMOOR_REQUIRE_OWN_PROCESS_VIEW();
        ASSERT_FALSE(bus_.address().isEmpty());
    }

    void TearDown() override {
        if (app_.state() != QProcess::NotRunning) {
            app_.kill();
            app_.waitForFinished(5000);
        }
    }

    std::filesystem::path data() const { return home_.data(); }

    void launch() {
        QProcessEnvironment environment = home_.environment(bus_.address());
        // Weekdays and hours of the schedule are the app's local ones.
        environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        app_.setProcessEnvironment(environment);
        app_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app_.setStandardOutputFile(QProcess::nullDevice());
        app_.start(QStringLiteral(HALVENMOOR_APP_PATH), {QStringLiteral("--background")});
        ASSERT_TRUE(app_.waitForStarted(5000));
    }

    // Read apart from any store, which would tidy the app's files.
    std::optional<DaemonState> state() const {
        const FileRead bytes = readFile(data() / "state.json");
        if (!bytes) {
            return std::nullopt;
        }
        try {
            return StateCodec::decode(*bytes);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    testing::PrivateSessionBus bus_;
    testing::AppHome home_;
    QProcess app_;
};

TEST_F(ScheduleEndToEndTest, AScheduleForTheNextMinuteStartsItsSessionAndEndsItAtItsEnd) {
    Block block;
    block.id = Uuid::random();
    block.name = "Study";
    block.icon = "book";
    block.apps.push_back(AppRule{"org.example.Game", "Game", std::nullopt});
    { std::ofstream(data() / "blocks.json") << BlocksFile::encode({block}); }

    // The next whole minute, with at least ten seconds to spare.
    const Calendar utc("UTC", 1);
    const Date now = Date::now();
    Date start = Date::fromUnix((std::floor(now.unix() / 60) + 1) * 60);
    if (start - now < 10) {
        start = start + 60;
    }
    const auto parts = utc.parts(start);
    ASSERT_TRUE(parts);
    // Two minutes long: the daemon starts a window only with a minute left.
    const Date finish = start + 120;
    const auto end = utc.parts(finish);
    Schedule schedule{.id = Uuid::random(),
                      .blockID = block.id,
                      .tier = Tier::firm,
                      .weekdays = {*weekdayFromRaw(parts->weekday)},
                      .start = {parts->hour, parts->minute},
                      .end = {end->hour, end->minute},
                      .enabled = true};
    {
        SchedulesStore store(data());
        store.upsert(schedule);
    }

    launch();
    // The app hands the daemon its schedules; nothing runs before the minute.
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const auto current = state();
            return current && current->schedules == std::vector<Schedule>{schedule};
        },
        30s));
    EXPECT_FALSE(state()->activeSession);

    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const auto current = state();
            return current && current->activeSession;
        },
        std::chrono::milliseconds(static_cast<long long>((start - Date::now() + 20) * 1000))));
    const auto running = state();
    EXPECT_EQ(running->activeSession->blockID, block.id);
    EXPECT_EQ(running->activeSession->tier, Tier::firm);
    EXPECT_EQ(running->activeSession->endsAt, finish);
    EXPECT_GE(Date::now(), start);

    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const auto current = state();
            return current && !current->activeSession;
        },
        std::chrono::milliseconds(static_cast<long long>((finish - Date::now() + 20) * 1000))));
    const auto after = state();
    ASSERT_FALSE(after->recentRecords.empty());
    EXPECT_EQ(after->recentRecords.back().blockName, "Study");
    EXPECT_FALSE(after->recentRecords.back().endedEarly);
    EXPECT_GE(Date::now(), finish);

    app_.terminate();
    EXPECT_TRUE(app_.waitForFinished(15000));
}

} // namespace
} // namespace halvenmoor
