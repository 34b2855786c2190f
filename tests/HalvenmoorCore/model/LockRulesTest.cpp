#include "HalvenmoorCore/model/LockRules.h"

#include <gtest/gtest.h>

#include "HalvenmoorCore/model/EnforcementPlan.h"

namespace halvenmoor {
namespace {

const Date lockNow = Date::fromUnix(1772442000);
const Uuid home = *Uuid::parse("11111111-1111-4111-8111-111111111111");
const Uuid office = *Uuid::parse("22222222-2222-4222-8222-222222222222");

Block siteBlock(bool enabled, BlockLock lock = BlockLock::none(), std::vector<std::string> apps = {}) {
    Block block;
    block.id = Uuid::random();
    block.name = "Focus";
    block.websites = {WebsiteRule{"example.com", false}};
    for (auto& app : apps) {
        block.apps.push_back(AppRule{app, app, std::nullopt});
    }
    block.isEnabled = enabled;
    block.lock = std::move(lock);
    return block;
}

// The machine is at home; both places are known.
PlacePresence atHome() {
    PlacePresence presence;
    presence.inside = std::set<Uuid>{home};
    presence.known = std::set<Uuid>{home, office};
    return presence;
}

// What the lock questions read; each test changes what it needs.
struct World {
    std::vector<Block> blocks;
    SettingsLock settings;
    std::optional<Date> openUntil;
    PlacePresence presence = atHome();
    Date lockTime = lockNow;
    Calendar calendar{"UTC", 1};
    std::optional<std::string> bootID = std::string("boot-now");
    bool browserConnected = false;

    LockRules rules() const {
        return LockRules(
            {blocks, settings, openUntil, presence, lockTime, calendar, bootID, browserConnected});
    }
};

const SettingsLock coveringTimer{BlockLock::timer(lockNow + 3600), true};

TEST(LockRulesTest, NothingIsLockedWithoutBlocks) {
    World world;
    world.settings = coveringTimer;
    EXPECT_FALSE(world.rules().isAnyBlockLocked());
    EXPECT_FALSE(world.rules().isAnySiteBlockLocked());
    EXPECT_TRUE(world.rules().isSettingsLockEngaged());
    EXPECT_FALSE(world.rules().settingsLockRefusesSites(BlockLock::timer(lockNow + 60), true));
}

TEST(LockRulesTest, FirmAndLockedSessionsOrALockedBlockCountAsSomethingLocked) {
    struct Case {
        std::optional<Tier> session;
        bool lockedBlock;
        bool expected;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, false, false},
                                           {Tier::gentle, false, false},
                                           {Tier::firm, false, true},
                                           {Tier::locked, false, true},
                                           {Tier::gentle, true, true},
                                           {std::nullopt, true, true}}) {
        World world;
        world.blocks = {siteBlock(true, c.lockedBlock ? BlockLock::timer(lockNow + 60) : BlockLock::none())};
        std::optional<Session> session;
        if (c.session) {
            session = Session{};
            session->tier = *c.session;
        }
        EXPECT_EQ(world.rules().isSomethingLocked(session), c.expected)
            << (c.session ? static_cast<int>(*c.session) : -1) << " " << c.lockedBlock;
    }
}

TEST(LockRulesTest, TheSettingsCoverLocksEnabledBlocksOnly) {
    World world;
    world.settings = coveringTimer;
    const Block disabledWithTimer = siteBlock(false, BlockLock::timer(lockNow + 60));
    const Block enabledUnlocked = siteBlock(true);
    world.blocks = {disabledWithTimer, enabledUnlocked};
    EXPECT_FALSE(world.rules().isBlockLocked(disabledWithTimer));
    EXPECT_TRUE(world.rules().isBlockLocked(enabledUnlocked));

    world.settings.coversBlocks = false;
    EXPECT_FALSE(world.rules().isBlockLocked(enabledUnlocked));
    EXPECT_FALSE(world.rules().isAnyBlockLocked());
}

TEST(LockRulesTest, AnUnlockOpensTheSettingsForAtMostTenMinutes) {
    const std::vector<std::pair<std::optional<double>, bool>> cases{
        {std::nullopt, true}, {300, false}, {600, false}, {601, true}, {-1, true}, {0, true},
    };
    for (const auto& [ahead, engaged] : cases) {
        World world;
        world.settings = coveringTimer;
        if (ahead) {
            world.openUntil = lockNow + *ahead;
        }
        EXPECT_EQ(world.rules().isSettingsLockEngaged(), engaged) << (ahead ? *ahead : -999);
    }
}

TEST(LockRulesTest, SiteLocksCountOnlyForWebsiteBlocksInForceHere) {
    struct Case {
        const char* what;
        Block block;
        PlacePresence presence;
        bool covered;
        bool expected;
    };
    PlacePresence unknownPosition;
    unknownPosition.known = std::set<Uuid>{home};
    PlacePresence unreadable;
    unreadable.placesUnreadable = true;
    Block appsOnly = siteBlock(true, BlockLock::timer(lockNow + 60), {"org.example.Game"});
    appsOnly.websites.clear();
    const std::vector<Case> cases{
        {"own timer", siteBlock(true, BlockLock::timer(lockNow + 60)), atHome(), false, true},
        {"timer over", siteBlock(true, BlockLock::timer(lockNow - 1)), atHome(), false, false},
        {"disabled", siteBlock(false, BlockLock::timer(lockNow + 60)), atHome(), true, false},
        {"apps only", appsOnly, atHome(), true, false},
        {"covered, no own lock", siteBlock(true), atHome(), true, true},
        {"place lock, position unknown", siteBlock(true, BlockLock::location(PlaceMode::only, {home})),
         unknownPosition, false, true},
        {"place lock, places unreadable", siteBlock(true, BlockLock::location(PlaceMode::only, {home})),
         unreadable, false, false},
        {"place lock elsewhere, even when covered",
         siteBlock(true, BlockLock::location(PlaceMode::only, {office})), atHome(), true, false},
        {"place lock here", siteBlock(true, BlockLock::location(PlaceMode::only, {home})), atHome(), false,
         true},
    };
    for (const auto& c : cases) {
        World world;
        world.blocks = {c.block};
        world.presence = c.presence;
        if (c.covered) {
            world.settings = coveringTimer;
        }
        EXPECT_EQ(world.rules().isAnySiteBlockLocked(), c.expected) << c.what;
    }
}

TEST(LockRulesTest, TheLockTimeIsTheOneTheQuestionsUse) {
    // A clock set back below the monitor's last poll: the lock time stays
    // at the poll, so a timer that ended before it stays over.
    World world;
    const Block block = siteBlock(true, BlockLock::timer(lockNow - 10));
    world.blocks = {block};
    EXPECT_FALSE(world.rules().isBlockLocked(block));
    world.lockTime = lockNow - 20;
    EXPECT_TRUE(world.rules().isBlockLocked(block));
}

TEST(LockRulesTest, RestartLocksFollowTheBootIdentifier) {
    World world;
    world.settings = SettingsLock{BlockLock::restart("boot-before"), true};
    const Block block = siteBlock(true, BlockLock::restart("boot-before"));
    world.blocks = {block};
    // After a restart neither lock holds, and a proposed one is already over.
    EXPECT_FALSE(world.rules().isBlockLocked(block));
    EXPECT_FALSE(world.rules().settingsCoverHolds());
    EXPECT_FALSE(world.rules().settingsLockRefusesSites(BlockLock::restart("boot-before"), true));
    EXPECT_TRUE(world.rules().settingsLockRefusesSites(BlockLock::restart("boot-now"), true));

    // Without a boot identifier every restart lock holds.
    world.bootID.reset();
    EXPECT_TRUE(world.rules().isBlockLocked(block));
    EXPECT_TRUE(world.rules().settingsCoverHolds());
    world.settings = SettingsLock{};
    world.blocks = {siteBlock(true)};
    EXPECT_TRUE(world.rules().settingsLockRefusesSites(BlockLock::restart("boot-before"), true));
}

TEST(LockRulesTest, SettingsCoverHoldsByTheStoredLockKind) {
    const std::vector<std::tuple<const char*, SettingsLock, bool>> cases{
        {"not covering", SettingsLock{BlockLock::timer(lockNow + 60), false}, false},
        {"no lock", SettingsLock{BlockLock::none(), true}, false},
        {"timer ahead", SettingsLock{BlockLock::timer(lockNow + 60), true}, true},
        {"timer at its end", SettingsLock{BlockLock::timer(lockNow), true}, false},
        {"delay", SettingsLock{BlockLock::delay(60), true}, true},
        {"place elsewhere", SettingsLock{BlockLock::location(PlaceMode::only, {office}), true}, true},
    };
    for (const auto& [what, settings, expected] : cases) {
        World world;
        world.settings = settings;
        EXPECT_EQ(world.rules().settingsCoverHolds(), expected) << what;
    }
}

TEST(LockRulesTest, ASaveMayNotNewlyLockWebsitesWithoutABrowser) {
    World world;
    const Block timed = siteBlock(true, BlockLock::timer(lockNow + 600));
    EXPECT_TRUE(world.rules().refusesSiteLock(std::nullopt, timed));
    EXPECT_TRUE(world.rules().refusesSiteLock(siteBlock(true), timed));

    Block more = timed;
    more.websites.push_back(WebsiteRule{"example.org", false});
    EXPECT_FALSE(world.rules().refusesSiteLock(timed, more));
    EXPECT_FALSE(world.rules().refusesSiteLock(std::nullopt, siteBlock(true)));

    world.browserConnected = true;
    EXPECT_FALSE(world.rules().refusesSiteLock(std::nullopt, timed));
}

TEST(LockRulesTest, ASettingsLockIsRefusedOnlyWhenItWouldNewlyLockWebsites) {
    World world;
    world.blocks = {siteBlock(true)};
    const BlockLock timer = BlockLock::timer(lockNow + 600);
    EXPECT_TRUE(world.rules().settingsLockRefusesSites(timer, true));
    EXPECT_FALSE(world.rules().settingsLockRefusesSites(timer, false));
    EXPECT_FALSE(world.rules().settingsLockRefusesSites(BlockLock::none(), true));
    EXPECT_FALSE(world.rules().settingsLockRefusesSites(BlockLock::timer(lockNow), true));

    // The blocks hold their sites on their own already.
    world.blocks = {siteBlock(true, BlockLock::delay(60))};
    EXPECT_FALSE(world.rules().settingsLockRefusesSites(timer, true));

    world.blocks = {siteBlock(true)};
    world.settings = coveringTimer; // already holding
    EXPECT_FALSE(world.rules().settingsLockRefusesSites(timer, true));

    world.settings = {};
    world.browserConnected = true;
    EXPECT_FALSE(world.rules().settingsLockRefusesSites(timer, true));
}

TEST(LockRulesTest, ForgettingAPlace) {
    World world;
    Block off = siteBlock(false, BlockLock::location(PlaceMode::only, {home}));
    Block twoPlaces = siteBlock(false, BlockLock::location(PlaceMode::except, {home, office}));
    Block other = siteBlock(true, BlockLock::location(PlaceMode::only, {office}));
    world.blocks = {off, twoPlaces, other};

    auto plan = world.rules().forgetPlace(home, lockNow);
    EXPECT_FALSE(plan.refused);
    ASSERT_EQ(plan.changedBlocks.size(), 2u);
    EXPECT_EQ(plan.changedBlocks[0].id, off.id);
    EXPECT_EQ(plan.changedBlocks[0].lock, BlockLock::none());
    EXPECT_FALSE(plan.changedBlocks[0].isEnabled);
    EXPECT_EQ(plan.changedBlocks[1].lock, BlockLock::location(PlaceMode::except, {office}));
    EXPECT_FALSE(plan.settingsLock.has_value());

    // A locked block uses the place: nothing changes.
    Block locked = siteBlock(true, BlockLock::location(PlaceMode::only, {home}));
    world.blocks.push_back(locked);
    EXPECT_TRUE(world.rules().isPlaceLocked(home));
    EXPECT_TRUE(world.rules().isPlaceHeld(home));
    plan = world.rules().forgetPlace(home, lockNow);
    EXPECT_TRUE(plan.refused);
    EXPECT_TRUE(plan.changedBlocks.empty());
}

TEST(LockRulesTest, ForgettingTheLastPlaceOfAnOpenSettingsLock) {
    World world;
    world.settings = SettingsLock{BlockLock::location(PlaceMode::only, {home}), true};
    EXPECT_TRUE(world.rules().forgetPlace(home, lockNow).refused); // engaged here
    EXPECT_TRUE(world.rules().isPlaceHeld(home)) << "the engaged settings lock holds it";
    EXPECT_FALSE(world.rules().isPlaceLocked(home)) << "no block names it";

    world.openUntil = lockNow + 120; // unlocked
    auto plan = world.rules().forgetPlace(home, lockNow);
    EXPECT_FALSE(plan.refused);
    EXPECT_EQ(plan.settingsLock, BlockLock::none());
    EXPECT_TRUE(plan.keepSettingsOpen);

    // Not open (the place lock doesn't hold at the office): the lock loses
    // the place, nothing is opened.
    world.openUntil.reset();
    world.settings = SettingsLock{BlockLock::location(PlaceMode::only, {home, office}), true};
    world.presence.inside = std::set<Uuid>{};
    plan = world.rules().forgetPlace(home, lockNow);
    EXPECT_FALSE(plan.refused);
    EXPECT_EQ(plan.settingsLock, BlockLock::location(PlaceMode::only, {office}));
    EXPECT_FALSE(plan.keepSettingsOpen);
}

TEST(EnforcementPlanTest, WhatIsEnforcedOutsideSessions) {
    const Block plain = siteBlock(true, BlockLock::none(), {"org.example.Game"});
    const Block disabled =
        siteBlock(false, BlockLock::location(PlaceMode::only, {home}), {"org.example.Off"});
    const Block elsewhere =
        siteBlock(true, BlockLock::location(PlaceMode::only, {office}), {"org.example.Far"});
    const Block here = siteBlock(true, BlockLock::location(PlaceMode::only, {home}), {"org.example.Near"});
    const Block open = siteBlock(true, BlockLock::none(), {"org.example.Open"});
    const Block passEnded = siteBlock(true, BlockLock::none(), {"org.example.Ended"});
    std::map<Uuid, OpenUsage> usage;
    usage[open.id] = OpenUsage{lockNow, 1, lockNow + 120};
    usage[passEnded.id] = OpenUsage{lockNow, 1, lockNow};

    const std::vector<Block> blocks{plain, disabled, elsewhere, here, open, passEnded};
    const auto plan = EnforcementPlan::make(blocks, SettingsLock{}, atHome(), usage, lockNow);
    std::vector<std::string> kept;
    for (const Block& block : plan.kept) {
        kept.push_back(block.apps.front().bundleID);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"org.example.Game", "org.example.Near", "org.example.Ended"}));
    EXPECT_EQ(plan.standingApps,
              (std::set<std::string>{"org.example.Ended", "org.example.Game", "org.example.Near"}));
    EXPECT_TRUE(plan.locationNeeded); // the block elsewhere still needs fixes
}

TEST(EnforcementPlanTest, LocationFixesAreNeededOnlyForEnabledOrSettingsPlaceLocks) {
    const std::vector<Block> disabledPlace{siteBlock(false, BlockLock::location(PlaceMode::only, {home}))};
    EXPECT_FALSE(EnforcementPlan::make(disabledPlace, SettingsLock{}, atHome(), {}, lockNow).locationNeeded);
    const SettingsLock placeSettings{BlockLock::location(PlaceMode::except, {home}), false};
    EXPECT_TRUE(EnforcementPlan::make(disabledPlace, placeSettings, atHome(), {}, lockNow).locationNeeded);

    const std::vector<Block> noBlocks;
    const auto none = EnforcementPlan::make(noBlocks, SettingsLock{}, atHome(), {}, lockNow);
    EXPECT_TRUE(none.kept.empty());
    EXPECT_TRUE(none.standingApps.empty());
    EXPECT_FALSE(none.locationNeeded);
}

TEST(EnforcementPlanTest, PositionUnknownEnforcesAndUnreadablePlacesDoNot) {
    const std::vector<Block> here{
        siteBlock(true, BlockLock::location(PlaceMode::only, {home}), {"org.example.Near"})};
    PlacePresence unknown;
    EXPECT_EQ(EnforcementPlan::make(here, SettingsLock{}, unknown, {}, lockNow).kept.size(), 1u);
    PlacePresence unreadable;
    unreadable.placesUnreadable = true;
    EXPECT_TRUE(EnforcementPlan::make(here, SettingsLock{}, unreadable, {}, lockNow).kept.empty());
}

TEST(OpenOfferTest, OnlyTheLastNewAppEventIsOffered) {
    DaemonState state;
    const Date startedAt = lockNow;
    state.recentBlocked = {
        BlockedEvent{BlockedEvent::Kind::app, "org.example.Old", startedAt - 5, std::nullopt},
        BlockedEvent{BlockedEvent::Kind::app, "org.example.Early", startedAt, std::nullopt},
        BlockedEvent{BlockedEvent::Kind::app, "org.example.First", startedAt + 1, std::nullopt},
        BlockedEvent{BlockedEvent::Kind::app, "org.example.Second", startedAt + 2, std::nullopt},
        BlockedEvent{BlockedEvent::Kind::host, "example.com", startedAt + 3, std::nullopt},
    };
    const auto offered = newestAppEvent(state, startedAt);
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->identifier, "org.example.Second");
    EXPECT_FALSE(newestAppEvent(state, offered->at));

    DaemonState sitesOnly;
    sitesOnly.recentBlocked = {
        BlockedEvent{BlockedEvent::Kind::host, "example.com", startedAt + 9, std::nullopt}};
    EXPECT_FALSE(newestAppEvent(sitesOnly, startedAt));
}

} // namespace
} // namespace halvenmoor
