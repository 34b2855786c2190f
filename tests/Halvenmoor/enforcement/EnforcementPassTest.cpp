#include "Halvenmoor/enforcement/EnforcementPass.h"

#include <gtest/gtest.h>

#include "HalvenmoorCore/model/DaemonState.h"
#include "tests/Halvenmoor/enforcement/EnforcementTestSupport.h"

namespace halvenmoor {
namespace {

// A block switched on.
Block onBlock(std::string name, std::vector<std::string> apps, std::vector<std::string> websites = {}) {
    Block block = testing::makeBlock(std::move(name), std::move(apps), std::move(websites));
    block.isEnabled = true;
    return block;
}

Schedule tuesdayMorning(const Block& block) {
    Schedule schedule;
    schedule.id = Uuid::random();
    schedule.blockID = block.id;
    schedule.weekdays = {Weekday::tuesday};
    schedule.start = HourMinute{9, 0};
    schedule.end = HourMinute{10, 0};
    return schedule;
}

// A real daemon behind the pass, with the lock questions over what the test
// sets, and a record of every decision the pass hands on.
class EnforcementPassTest : public ::testing::Test {
  protected:
    EnforcementPass& pass() {
        if (!pass_) {
            pass_ = std::make_unique<EnforcementPass>(EnforcementPass::Services{
                .client = &client_,
                .locks = &locks_,
                .clock = clock_,
                .blocks = [this]() -> const std::vector<Block>& { return blocks; },
                .schedules = [this]() -> const std::vector<Schedule>& { return schedules; },
                .settingsLock = [this]() -> const SettingsLock& { return settingsLock; },
                .presence = [this]() -> const PlacePresence& { return presence; },
                .openUsage = [this]() -> const std::map<Uuid, OpenUsage>& { return usage; },
                .daemonReachable = [this] { return reachable; },
                .setLocationNeeded = [this](bool needed) { locationNeeded = needed; },
                .setBrowserBlocks =
                    [this](const BlockRefs& kept) { browserBlocks.emplace(kept.begin(), kept.end()); },
                .setSitesLocked = [this](bool locked) { sitesLocked = locked; },
                .setGuardLocked = [this](bool locked) { guardLocked = locked; },
            });
        }
        return *pass_;
    }
    std::vector<Schedule> daemonSchedules() { return testing::stateOf(client_).schedules; }
    std::vector<Block> daemonBlocks() { return testing::stateOf(client_).scheduledBlocks; }
    Date now() const { return clock_->now(); }

    std::vector<Block> blocks;
    std::vector<Schedule> schedules;
    SettingsLock settingsLock;
    PlacePresence presence;
    std::map<Uuid, OpenUsage> usage;
    bool reachable = false;
    std::optional<bool> locationNeeded;
    std::optional<std::vector<Block>> browserBlocks;
    std::optional<bool> sitesLocked;
    std::optional<bool> guardLocked;

  private:
    std::shared_ptr<testing::FakeClock> clock_ = std::make_shared<testing::FakeClock>();
    DaemonClient client_{testing::fakeCollaborators(clock_, std::make_shared<testing::MemoryStore>())};
    LockQuestions locks_{LockQuestions::Sources{
        .blocks = [this]() -> const std::vector<Block>& { return blocks; },
        .settingsLock = [this]() -> const SettingsLock& { return settingsLock; },
        .settingsOpenUntil = [] { return std::optional<Date>(); },
        .presence = [this]() -> const PlacePresence& { return presence; },
        .state = []() -> const DaemonState& { return DaemonState::empty(); },
        .monitorNow = [this] { return clock_->now(); },
        .bootID = [] { return std::optional<std::string>("boot"); },
        .browsers = [] { return LockQuestions::Browsers{}; },
        .clock = clock_,
    }};
    std::unique_ptr<EnforcementPass> pass_;
};

// The browsers get the enabled blocks only, and location is asked for as
// soon as one of them names a place.
TEST_F(EnforcementPassTest, EachPassHandsOnTheEnabledBlocksAndWhetherLocationIsNeeded) {
    Block games = onBlock("Games", {"org.example.Game"}, {"example.com"});
    Block off = onBlock("Off", {}, {"example.org"});
    off.isEnabled = false;
    blocks = {games, off};
    pass().apply();
    ASSERT_TRUE(browserBlocks);
    ASSERT_EQ(browserBlocks->size(), 1u);
    EXPECT_EQ(browserBlocks->front().id, games.id);
    EXPECT_EQ(locationNeeded, false);

    // Changed stores are read afresh on the next pass.
    blocks[0].lock = BlockLock::location(PlaceMode::except, {Uuid::random()});
    blocks[1].isEnabled = true;
    pass().apply();
    EXPECT_EQ(locationNeeded, true);
    EXPECT_EQ(browserBlocks->size(), 2u);

    blocks.clear();
    pass().apply();
    EXPECT_EQ(locationNeeded, false);
    EXPECT_TRUE(browserBlocks->empty());
}

// On each poll the blocker holds the websites while a block locking them is
// on, and the guard runs while anything at all is locked.
TEST_F(EnforcementPassTest, EachPollSetsTheLockFlagsFromTheLocks) {
    const Block sites = onBlock("Reading", {}, {"example.com"});
    const Block apps = onBlock("Games", {"org.example.Game"});
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        SettingsLock settings;
        bool sitesLocked;
        bool guardLocked;
    };
    const auto locked = [&](Block block) {
        block.lock = BlockLock::timer(now() + 3600);
        return block;
    };
    const std::vector<Case> cases = {
        {"nothing locked", {sites, apps}, {}, false, false},
        {"a locked block of websites", {locked(sites), apps}, {}, true, true},
        {"a locked block of apps", {sites, locked(apps)}, {}, false, true},
        {"the settings lock alone",
         {sites},
         SettingsLock{BlockLock::timer(now() + 3600), false},
         false,
         true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        blocks = test.blocks;
        settingsLock = test.settings;
        pass().polled();
        EXPECT_EQ(sitesLocked, test.sitesLocked);
        EXPECT_EQ(guardLocked, test.guardLocked);
    }
}

// The schedules reach the daemon on the first poll it has answered, once;
// after that only when pushed.
TEST_F(EnforcementPassTest, TheSchedulesGoToTheDaemonOnceItAnswersThenWhenPushed) {
    const Block games = onBlock("Games", {"org.example.Game"});
    const Block chat = onBlock("Chat", {"org.example.Chat"});
    blocks = {chat, games};
    schedules = {tuesdayMorning(games)};

    pass().polled();
    EXPECT_FALSE(pass().pushedSchedules());
    EXPECT_TRUE(daemonSchedules().empty());

    reachable = true;
    pass().polled();
    EXPECT_TRUE(pass().pushedSchedules());
    EXPECT_EQ(daemonSchedules(), schedules);
    // With the blocks they start, and no other.
    EXPECT_EQ(daemonBlocks(), std::vector<Block>{games});

    // Later polls leave the daemon's set alone; a push replaces it.
    const std::vector<Schedule> first = schedules;
    schedules.push_back(tuesdayMorning(games));
    pass().polled();
    EXPECT_EQ(daemonSchedules(), first);
    pass().pushSchedules();
    EXPECT_EQ(daemonSchedules(), schedules);
    schedules.push_back(tuesdayMorning(chat));
    pass().pushSchedules();
    EXPECT_EQ(daemonBlocks(), (std::vector<Block>{chat, games}));
}

} // namespace
} // namespace halvenmoor
