#include "HalvenmoorCore/model/Block.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LockTestSupport.h"

namespace halvenmoor {
namespace {

using testing::at;
using testing::berlin;
using testing::readAs;
using testing::uuid;
using testing::writeSorted;

const Uuid blockID = uuid("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const Uuid blockPlaceA = uuid("00000000-0000-4000-8000-00000000000A");
const Date blockNow = at("2024-01-15T12:00:00Z");

const WebsiteRule blocked{"news.example", false};
const WebsiteRule exception{"news.example/weather", true};
const AppRule chat{"com.example.chat", "Chat", std::nullopt};

Block named(std::string name) {
    Block block;
    block.id = blockID;
    block.name = std::move(name);
    return block;
}

Block enabledBlocking(BlockLock lock) {
    Block block = named("Focus");
    block.isEnabled = true;
    block.websites = {blocked};
    block.lock = std::move(lock);
    return block;
}

const std::string minimalForm =
    R"({"apps":[],"challenge":{"count":128,"style":"characters"},"freezesMac":false,"icon":"lock",)"
    R"("id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","isEnabled":false,"lock":{"none":{}},"name":"Work",)"
    R"("presets":[],"safeSearch":false,"websites":[]})";

TEST(BlockTest, AnIdAndANameAreEnough) {
    const std::string text = R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","name":"Work"})";
    const Block block = readAs<Block>(text, JsonCodec::reference());
    EXPECT_EQ(block, named("Work"));
    EXPECT_EQ(block.icon, "lock");
    EXPECT_EQ(block.challenge, ChallengeSpec::standard());
    EXPECT_FALSE(block.isEnabled);
    EXPECT_FALSE(block.openLimit.has_value());
    EXPECT_EQ(writeSorted(block, JsonCodec::reference()), minimalForm);

    // Null reads like a missing key.
    const std::string nulls =
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"Work","icon":null,"websites":null,"apps":null,)"
        R"("presets":null,"freezesMac":null,"challenge":null,"isEnabled":null,"lock":null,"safeSearch":null,)"
        R"("openLimit":null,"unknown":{"x":1}})";
    EXPECT_EQ(readAs<Block>(nulls, JsonCodec::iso()), named("Work"));
}

Block fullBlock() {
    Block block = named("Evenings");
    block.icon = "moon.stars";
    block.websites = {blocked, exception};
    block.apps = {chat, AppRule{"com.example.game", "Game", "/opt/Game.app"}};
    block.presets = {PresetID::video, PresetID::social};
    block.freezesMac = true;
    block.challenge = {ChallengeStyle::words, 12};
    block.isEnabled = true;
    block.lock = BlockLock::timer(at("2024-01-15T08:00:00Z"));
    block.safeSearch = true;
    block.openLimit = OpenLimit{2, 10};
    return block;
}

std::string fullForm(const std::string& until) {
    return R"({"apps":[{"bundleID":"com.example.chat","displayName":"Chat"},)"
           R"({"bundleID":"com.example.game","displayName":"Game","path":"\/opt\/Game.app"}],)"
           R"("challenge":{"count":12,"style":"words"},"freezesMac":true,"icon":"moon.stars",)"
           R"("id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","isEnabled":true,"lock":{"timer":{"until":)" +
           until +
           R"(}},"name":"Evenings","openLimit":{"minutes":10,"opens":2},"presets":["social","video"],)"
           R"("safeSearch":true,"websites":[{"isException":false,"pattern":"news.example"},)"
           R"({"isException":true,"pattern":"news.example\/weather"}]})";
}

TEST(BlockTest, TheLockTakesTheDateFormOfTheFile) {
    const Block block = fullBlock();
    const std::string iso = fullForm(R"("2024-01-15T08:00:00Z")");
    const std::string reference = fullForm("726998400");
    EXPECT_EQ(writeSorted(block, JsonCodec::iso()), iso);
    EXPECT_EQ(writeSorted(block, JsonCodec::reference()), reference);
    EXPECT_EQ(readAs<Block>(iso, JsonCodec::iso()), block);
    EXPECT_EQ(readAs<Block>(reference, JsonCodec::reference()), block);
    // Each file reads only its own date form.
    EXPECT_THROW(readAs<Block>(iso, JsonCodec::reference()), JsonError);
    EXPECT_THROW(readAs<Block>(reference, JsonCodec::iso()), JsonError);

    for (std::size_t length = 0; length < iso.size(); ++length) {
        EXPECT_THROW(readAs<Block>(iso.substr(0, length), JsonCodec::iso()), JsonError) << length;
    }
}

TEST(BlockTest, AnUnreadableOpenLimitIsDroppedAndNothingElseIs) {
    const std::string head =
        R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"Work","isEnabled":true,)";
    for (const char* openLimit :
         {R"("openLimit":{"opens":"3","minutes":5})", R"("openLimit":{"opens":3})", R"("openLimit":"3x5")",
          R"("openLimit":[3,5])", R"("openLimit":{"opens":1e40,"minutes":5})"}) {
        SCOPED_TRACE(openLimit);
        const Block block = readAs<Block>(head + openLimit + "}", JsonCodec::reference());
        EXPECT_FALSE(block.openLimit.has_value());
        EXPECT_TRUE(block.isEnabled);
    }
    EXPECT_EQ(
        readAs<Block>(head + R"("openLimit":{"opens":90,"minutes":0}})", JsonCodec::reference()).openLimit,
        (OpenLimit{90, 0}));

    const char* refused[] = {
        R"("safeSearch":"yes")",
        R"("presets":["social","comics"])",
        R"("presets":"social")",
        R"("websites":[{"pattern":"a.example"}])",
        R"("websites":{"pattern":"a.example","isException":false})",
        R"("apps":[{"displayName":"Chat"}])",
        R"("lock":{"timer":{},"delay":{"seconds":60}})",
        R"("lock":{"delay":{"seconds":"60"}})",
        R"("challenge":{"style":"words"})",
        R"("icon":7)",
        R"("freezesMac":0)",
        R"("isEnabled":"true")",
    };
    for (const char* entry : refused) {
        SCOPED_TRACE(entry);
        EXPECT_THROW(readAs<Block>(head + entry + "}", JsonCodec::reference()), JsonError);
    }
    for (const char* text :
         {R"({"name":"Work"})", R"({"id":null,"name":"Work"})",
          R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})",
          R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":null})",
          R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5Z","name":"Work"})", "[]", "\"Work\""}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(readAs<Block>(text, JsonCodec::reference()), JsonError);
    }
}

TEST(BlockTest, WhatABlockDoes) {
    struct Case {
        const char* name;
        std::vector<WebsiteRule> websites;
        std::vector<AppRule> apps;
        std::set<PresetID> presets;
        bool safeSearch;
        bool freezesMac;
        bool empty;
        bool blocksSites;
        bool safeSearchOnly;
    };
    const Case cases[] = {
        {"nothing", {}, {}, {}, false, false, true, false, false},
        {"exceptions only", {exception}, {}, {}, false, false, true, false, false},
        {"exceptions and SafeSearch", {exception}, {}, {}, true, false, false, true, true},
        {"SafeSearch and an app", {}, {chat}, {}, true, false, false, true, false},
        {"SafeSearch and a site", {blocked}, {}, {}, true, false, false, true, false},
        {"SafeSearch and a preset", {}, {}, {PresetID::news}, true, false, false, true, false},
        {"SafeSearch and freezing", {}, {}, {}, true, true, false, true, false},
        {"freezing alone", {}, {}, {}, false, true, false, false, false},
        {"an app alone", {}, {chat}, {}, false, false, false, false, false},
        {"a preset alone", {}, {}, {PresetID::adult}, false, false, false, true, false},
        {"a site and its exception", {blocked, exception}, {}, {}, false, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Block block = named("x");
        block.websites = c.websites;
        block.apps = c.apps;
        block.presets = c.presets;
        block.safeSearch = c.safeSearch;
        block.freezesMac = c.freezesMac;
        EXPECT_EQ(block.isEmpty(), c.empty);
        EXPECT_EQ(block.blocksSites(), c.blocksSites);
        EXPECT_EQ(block.isSafeSearchOnly(), c.safeSearchOnly);
    }
}

TEST(BlockTest, HoldsSitesLocked) {
    Block off = enabledBlocking(BlockLock::delay(60));
    off.isEnabled = false;
    Block appsOnly = enabledBlocking(BlockLock::delay(60));
    appsOnly.websites = {};
    appsOnly.apps = {chat};
    struct Case {
        const char* name;
        Block block;
        bool settingsCover;
        std::optional<std::string> bootID;
        bool holds;
    };
    const Case cases[] = {
        {"switched off, even when covered", off, true, std::nullopt, false},
        {"no website, even when covered", appsOnly, true, std::nullopt, false},
        {"covered by the settings", enabledBlocking(BlockLock::none()), true, std::nullopt, true},
        {"no lock", enabledBlocking(BlockLock::none()), false, std::nullopt, false},
        {"timer, a second before", enabledBlocking(BlockLock::timer(blockNow + 1)), false, std::nullopt,
         true},
        {"timer, at until", enabledBlocking(BlockLock::timer(blockNow)), false, std::nullopt, false},
        {"timer passed but covered", enabledBlocking(BlockLock::timer(blockNow - 60)), true, std::nullopt,
         true},
        {"restart, boot unknown", enabledBlocking(BlockLock::restart("b1")), false, std::nullopt, true},
        {"restart, same boot", enabledBlocking(BlockLock::restart("b1")), false, "b1", true},
        {"restart, new boot", enabledBlocking(BlockLock::restart("b1")), false, "b2", false},
        // Outside its hours a time range still holds the sites.
        {"time range off hours", enabledBlocking(BlockLock::timeRange({3, 0}, {4, 0}, {})), false,
         std::nullopt, true},
        {"random text", enabledBlocking(BlockLock::randomText(ChallengeSpec::standard())), false,
         std::nullopt, true},
        {"password", enabledBlocking(BlockLock(BlockLock::Password{})), false, std::nullopt, true},
        {"location", enabledBlocking(BlockLock::location(PlaceMode::only, {blockPlaceA})), false,
         std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.block.holdsSitesLocked(c.settingsCover, blockNow, c.bootID), c.holds);
    }
}

TEST(BlockTest, SiteLockRefusedOnlyWhenNewlyLockingWithoutABrowser) {
    const Block locked = enabledBlocking(BlockLock::delay(60));
    const Block unlocked = enabledBlocking(BlockLock::none());
    const Block expired = enabledBlocking(BlockLock::timer(blockNow - 1));
    struct Case {
        const char* name;
        std::optional<Block> from;
        Block to;
        bool settingsCover;
        bool browserConnected;
        bool refused;
    };
    const Case cases[] = {
        {"new locked block, no browser", std::nullopt, locked, false, false, true},
        {"new locked block, browser connected", std::nullopt, locked, false, true, false},
        {"locking a stored block", unlocked, locked, false, false, true},
        {"locking after an expired timer", expired, locked, false, false, true},
        {"already held locked", locked, locked, false, false, false},
        {"new unlocked block", std::nullopt, unlocked, false, false, false},
        {"unlocking", locked, unlocked, false, false, false},
        {"covered by the settings, both", unlocked, unlocked, true, false, false},
        {"covered by the settings, new block", std::nullopt, unlocked, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            Block::siteLockRefused(c.from, c.to, c.settingsCover, c.browserConnected, blockNow, std::nullopt),
            c.refused);
    }
}

TEST(BlockTest, EnforcedAndLocked) {
    PlacePresence unreadable;
    unreadable.placesUnreadable = true;
    PlacePresence elsewhere;
    elsewhere.inside = std::set<Uuid>{};

    EXPECT_TRUE(enabledBlocking(BlockLock::location(PlaceMode::only, {})).isEnforced(unreadable));
    EXPECT_FALSE(enabledBlocking(BlockLock::location(PlaceMode::only, {blockPlaceA})).isEnforced(unreadable));
    EXPECT_FALSE(enabledBlocking(BlockLock::location(PlaceMode::only, {blockPlaceA})).isEnforced(elsewhere));
    EXPECT_TRUE(enabledBlocking(BlockLock::location(PlaceMode::except, {blockPlaceA})).isEnforced(elsewhere));
    EXPECT_TRUE(enabledBlocking(BlockLock::timer(blockNow - 1)).isEnforced(unreadable));
    Block off = enabledBlocking(BlockLock::none());
    off.isEnabled = false;
    EXPECT_FALSE(off.isEnforced({}));

    EXPECT_TRUE(
        enabledBlocking(BlockLock::timer(blockNow + 1)).isLocked(blockNow, berlin(), std::nullopt, {}));
    EXPECT_FALSE(enabledBlocking(BlockLock::timer(blockNow)).isLocked(blockNow, berlin(), std::nullopt, {}));
    Block offButLocked = enabledBlocking(BlockLock::delay(60));
    offButLocked.isEnabled = false;
    EXPECT_FALSE(offButLocked.isLocked(blockNow, berlin(), std::nullopt, {}));
}

} // namespace
} // namespace halvenmoor
