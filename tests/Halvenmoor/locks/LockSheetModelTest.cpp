#include "Halvenmoor/locks/LockSheetModel.h"

#include <map>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

const Date now = Date::fromUnix(1797327005);

// The blocks store and the lock questions, in memory.
struct Fixture {
    std::map<Uuid, Block> stored;
    bool refuses = false;
    bool settingsRefuses = false;
    bool settingsCovers = false;
    std::optional<std::string> bootID = std::string("boot-1");
    bool authorizedAlways = true;
    int saves = 0;
    std::optional<std::pair<std::optional<Block>, Block>> refusalAsked;
    std::optional<std::pair<BlockLock, bool>> settingsRefusalAsked;

    LockSheetServices services() {
        return {
            .storedBlock = [this](const Uuid& id) -> std::optional<Block> {
                const auto found = stored.find(id);
                return found == stored.end() ? std::nullopt : std::optional<Block>(found->second);
            },
            .save =
                [this](const Block& block, bool allowLocked, bool allowSiteLock) {
                    EXPECT_FALSE(allowLocked);
                    EXPECT_FALSE(allowSiteLock);
                    if (refuses) {
                        return false;
                    }
                    ++saves;
                    stored[block.id] = block;
                    return true;
                },
            .refusesSiteLock =
                [this](const std::optional<Block>& from, const Block& to) {
                    refusalAsked = std::make_pair(from, to);
                    return refuses;
                },
            .settingsLockRefusesSites =
                [this](const BlockLock& lock, bool covers) {
                    settingsRefusalAsked = std::make_pair(lock, covers);
                    return settingsRefuses;
                },
            .settingsCoversBlocks = [this] { return settingsCovers; },
            .bootSessionID = [this] { return bootID; },
            .placesAuthorizedAlways = [this] { return authorizedAlways; },
            .now = [] { return now; },
        };
    }

    Block add(std::string name) {
        Block block;
        block.id = Uuid::random();
        block.name = std::move(name);
        block.isEnabled = true;
        stored[block.id] = block;
        return block;
    }
};

// Each kind with a form that is complete or not, and the lock it builds.
TEST(LockSheetModelTest, BuildsTheLockOfEachKindOnlyFromACompleteForm) {
    const Uuid place = Uuid::random();
    struct Case {
        const char* name;
        std::function<void(LockSheetForm&, Fixture&)> fill;
        std::optional<BlockLock> expected; // none: incomplete
    };
    const std::vector<Case> cases = {
        {"none", [](LockSheetForm& f, Fixture&) { f.kind = LockKind::none; }, BlockLock::none()},
        {"timer not chosen", [](LockSheetForm& f, Fixture&) { f.kind = LockKind::timer; }, std::nullopt},
        {"timer chosen",
         [](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::timer;
             f.timerChosen = true;
             f.until = now + 600;
         },
         BlockLock::timer(now + 600)},
        {"timer passed",
         [](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::timer;
             f.timerChosen = true;
             f.until = now;
         },
         std::nullopt},
        {"time range",
         [](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::timeRange;
             f.days = {Weekday::monday};
         },
         BlockLock::timeRange({9, 0}, {17, 0}, {Weekday::monday})},
        {"time range, no day",
         [](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::timeRange;
             f.days.clear();
         },
         std::nullopt},
        {"time range, same start and end",
         [](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::timeRange;
             f.start = {22, 0};
             f.end = {22, 0};
         },
         std::nullopt},
        {"random text clamped up",
         [](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::randomText;
             f.text = {ChallengeStyle::characters, 5};
         },
         BlockLock::randomText({ChallengeStyle::characters, 16})},
        {"random words clamped down",
         [](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::randomText;
             f.text = {ChallengeStyle::words, 80};
         },
         BlockLock::randomText({ChallengeStyle::words, 50})},
        {"delay unchanged",
         [](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::delay;
             f.delaySeconds = 7;
         },
         BlockLock::delay(7)},
        {"restart", [](LockSheetForm& f, Fixture&) { f.kind = LockKind::restart; },
         BlockLock::restart("boot-1")},
        {"restart, no boot identifier",
         [](LockSheetForm& f, Fixture& x) {
             f.kind = LockKind::restart;
             x.bootID.reset();
         },
         std::nullopt},
        {"location",
         [place](LockSheetForm& f, Fixture&) {
             f.kind = LockKind::location;
             f.placeIDs = {place};
         },
         BlockLock::location(PlaceMode::only, {place})},
        {"location, no place", [](LockSheetForm& f, Fixture&) { f.kind = LockKind::location; }, std::nullopt},
        {"location, not allowed always",
         [place](LockSheetForm& f, Fixture& x) {
             f.kind = LockKind::location;
             f.placeIDs = {place};
             x.authorizedAlways = false;
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture;
        LockSheetModel model(fixture.services(), fixture.add("Focus"));
        c.fill(model.form(), fixture);
        EXPECT_EQ(model.isComplete(), c.expected.has_value());
        EXPECT_EQ(model.builtLock(), c.expected);
    }
}

TEST(LockSheetModelTest, APasswordNeedsTheSameTextTwiceAndTheNoResetAcknowledgement) {
    struct Case {
        const char* password;
        const char* confirm;
        bool noResetOK;
        bool complete;
    };
    const Case cases[] = {
        {"Tovrenqua4", "Tovrenqua4", true, true},    {"Tovrenqua4", "tovrenqua4", true, false},
        {"Tovrenqua4", "Tovrenqua4", false, false},  {"", "", true, false},
        {"caf\xC3\xA9", "cafe\xCC\x81", true, true}, // composed and decomposed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.confirm);
        Fixture fixture;
        LockSheetModel model(fixture.services(), fixture.add("Focus"));
        model.form().kind = LockKind::password;
        model.form().password = c.password;
        model.form().confirm = c.confirm;
        model.form().noResetOK = c.noResetOK;
        EXPECT_EQ(model.isComplete(), c.complete);
        EXPECT_EQ(model.canSave(), c.complete);
    }
}

TEST(LockSheetModelTest, APasswordLockIsDerivedWhenSavedAndOpensWithThePassword) {
    Fixture fixture;
    const Block block = fixture.add("Focus");
    LockSheetModel model(fixture.services(), block);
    model.form().kind = LockKind::password;
    model.form().password = "Tovrenqua4";
    model.form().confirm = "Tovrenqua4";
    model.form().noResetOK = true;
    EXPECT_TRUE(model.asksConfirmation());
    ASSERT_TRUE(model.save());
    const BlockLock& stored = fixture.stored[block.id].lock;
    EXPECT_TRUE(stored.accepts("Tovrenqua4"));
    EXPECT_FALSE(stored.accepts("tovrenqua4"));
}

TEST(LockSheetModelTest, SeedsTheFormFromTheCurrentLock) {
    Fixture fixture;
    Block block = fixture.add("Focus");
    const auto seeded = [&](BlockLock lock) {
        block.lock = std::move(lock);
        LockSheetModel model(fixture.services(), block);
        model.loadCurrentLock();
        return model.form();
    };
    EXPECT_EQ(seeded(BlockLock::none()).kind, LockKind::none);
    // A timer ending soon opens one hour ahead; a later one keeps its end.
    const LockSheetForm soon = seeded(BlockLock::timer(now + 1200));
    EXPECT_EQ(soon.kind, LockKind::timer);
    EXPECT_EQ(soon.until, now + 3600);
    EXPECT_TRUE(soon.timerChosen);
    EXPECT_EQ(seeded(BlockLock::timer(now + 3 * 86400)).until, now + 3 * 86400);
    const LockSheetForm range = seeded(BlockLock::timeRange({22, 0}, {6, 30}, {Weekday::friday}));
    EXPECT_EQ(range.start, (HourMinute{22, 0}));
    EXPECT_EQ(range.end, (HourMinute{6, 30}));
    EXPECT_EQ(range.days, std::set<Weekday>{Weekday::friday});
    EXPECT_EQ(seeded(BlockLock::delay(300)).delaySeconds, 300);
    EXPECT_EQ(seeded(BlockLock::randomText({ChallengeStyle::words, 9})).text.count, 9);
    const LockSheetForm password = seeded(BlockLock::password("x"));
    EXPECT_EQ(password.kind, LockKind::password);
    EXPECT_TRUE(password.password.empty());
    const Uuid place = Uuid::random();
    const LockSheetForm location = seeded(BlockLock::location(PlaceMode::except, {place}));
    EXPECT_EQ(location.mode, PlaceMode::except);
    EXPECT_EQ(location.placeIDs, std::set<Uuid>{place});
}

// The probe is a lock that always holds, whatever kind is chosen; no lock
// is never refused.
TEST(LockSheetModelTest, AsksTheRefusalWithAHoldingProbeOnEachPath) {
    Fixture fixture;
    Block block = fixture.add("Focus");
    block.websites = {WebsiteRule{"social.example", false}};
    fixture.stored[block.id] = block;
    fixture.refuses = true;
    LockSheetModel model(fixture.services(), block);
    model.form().kind = LockKind::none;
    EXPECT_FALSE(model.refusesLock());
    EXPECT_TRUE(model.canSave());
    model.form().kind = LockKind::randomText;
    EXPECT_TRUE(model.refusesLock());
    EXPECT_FALSE(model.canSave());
    ASSERT_TRUE(fixture.refusalAsked);
    EXPECT_EQ(fixture.refusalAsked->first, block);
    EXPECT_EQ(fixture.refusalAsked->second.lock, BlockLock::delay(10));
    EXPECT_FALSE(model.save());
    EXPECT_EQ(fixture.saves, 0);

    fixture.stored.clear();
    EXPECT_FALSE(model.refusesLock()) << "a deleted block is not refused";
    EXPECT_FALSE(model.save()) << "but nothing is stored for it";

    fixture.settingsRefuses = true;
    fixture.settingsCovers = true;
    std::optional<BlockLock> handed;
    LockSheetModel settings(fixture.services(), block, [&](const BlockLock& lock) { handed = lock; });
    settings.form().kind = LockKind::delay;
    EXPECT_TRUE(settings.refusesLock());
    EXPECT_EQ(fixture.settingsRefusalAsked, std::make_pair(BlockLock::delay(10), true));
    EXPECT_FALSE(settings.save());
    fixture.settingsRefuses = false;
    EXPECT_FALSE(settings.asksConfirmation());
    EXPECT_TRUE(settings.save());
    EXPECT_EQ(handed, BlockLock::delay(60));
}

TEST(LockSheetModelTest, SavesIntoTheStoredBlockAndStaysWhenTheStoreRefuses) {
    Fixture fixture;
    const Block opened = fixture.add("Focus");
    Block changed = fixture.stored[opened.id];
    changed.name = "Renamed meanwhile";
    fixture.stored[opened.id] = changed;
    LockSheetModel model(fixture.services(), opened);
    model.form().kind = LockKind::delay;
    model.form().delaySeconds = 120;
    ASSERT_TRUE(model.save());
    EXPECT_EQ(fixture.stored[opened.id].name, "Renamed meanwhile");
    EXPECT_EQ(fixture.stored[opened.id].lock, BlockLock::delay(120));

    fixture.refuses = true;
    model.form().kind = LockKind::none;
    EXPECT_FALSE(model.save());
    EXPECT_EQ(fixture.stored[opened.id].lock, BlockLock::delay(120));
}

} // namespace
} // namespace halvenmoor
