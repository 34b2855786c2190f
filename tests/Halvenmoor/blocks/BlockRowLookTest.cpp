#include "Halvenmoor/blocks/BlockRowLook.h"

#include <gtest/gtest.h>

#include "Halvenmoor/text/Localized.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

Block sites(std::initializer_list<const char*> patterns) {
    Block block;
    block.name = "B";
    for (const char* pattern : patterns) {
        block.websites.push_back(WebsiteRule{pattern, false});
    }
    return block;
}

Block safeSearchOnly(bool on) {
    Block block;
    block.safeSearch = true;
    block.isEnabled = on;
    block.websites.push_back(WebsiteRule{"open.example", true});
    return block;
}

AppRule app(const char* id) {
    return AppRule{id, id, std::nullopt};
}

TEST(BlockRowLookTest, SummariesSayWhatABlockDoesAndWhetherItDoesItNow) {
    Block onWithSitesAndApps = sites({"a.example", "b.example", "c.example"});
    onWithSitesAndApps.isEnabled = true;
    onWithSitesAndApps.apps = {app("one"), app("two")};
    Block offWithApps;
    offWithApps.apps = {app("one")};
    Block exceptionsOnly;
    exceptionsOnly.websites = {WebsiteRule{"a.example", true}};
    exceptionsOnly.isEnabled = true;
    Block placed = sites({"a.example"});
    placed.isEnabled = true;
    placed.lock = BlockLock::location(PlaceMode::only, {Uuid::random()});
    Block limited = sites({"a.example"});
    limited.openLimit = OpenLimit{0, 90};
    limited.presets = {PresetID::adult};
    // Exceptions are neither shown nor counted, wherever they stand.
    Block mixed = sites({"a.example", "b.example", "c.example", "d.example"});
    mixed.websites.insert(mixed.websites.begin(), WebsiteRule{"open.example", true});
    mixed.websites.insert(mixed.websites.begin() + 2, WebsiteRule{"kept.example", true});

    const QString dot = QStringLiteral(" · ");
    struct Case {
        const char* what;
        Block block;
        BlockRowFlags flags;
        QString summary;
        bool warns;
    };
    const Case cases[] = {
        {"new and empty",
         Block{},
         {.inSession = true, .isEnforced = true, .blocksNothing = true},
         QStringLiteral("Nothing to block yet"),
         false},
        {"exceptions only",
         exceptionsOnly,
         {.isEnforced = true},
         QStringLiteral("Nothing to block yet"),
         false},
        {"SafeSearch on", safeSearchOnly(true), {.isEnforced = true}, QStringLiteral("Always on"), false},
        {"SafeSearch, no browser",
         safeSearchOnly(true),
         {.isEnforced = true, .blocksNothing = true},
         QStringLiteral("Not active. Connect a browser on Home."),
         true},
        {"SafeSearch off", safeSearchOnly(false), {}, QStringLiteral("Strict search results"), false},
        {"on, sites and apps",
         onWithSitesAndApps,
         {.isEnforced = true},
         QStringLiteral("Blocked at all times") + dot + QStringLiteral("a.example, b.example and 1 more") +
             dot + QStringLiteral("2 apps"),
         false},
        {"sites among exceptions", mixed, {}, QStringLiteral("a.example, b.example and 2 more"), false},
        {"on, no browser",
         onWithSitesAndApps,
         {.isEnforced = true, .blocksNothing = true},
         QStringLiteral("Not blocking websites. Connect a browser on Home."),
         true},
        {"off, apps only", offWithApps, {}, QStringLiteral("1 app"), false},
        {"a place, away",
         placed,
         {.isEnforced = false},
         QStringLiteral("Not blocking at this location") + dot + QStringLiteral("a.example"),
         false},
        {"a place, there",
         placed,
         {.isEnforced = true},
         QStringLiteral("Blocked at this location") + dot + QStringLiteral("a.example"),
         false},
        {"an open limit out of range",
         limited,
         {},
         QStringLiteral("a.example") + dot + QStringLiteral("Adult content") + dot +
             QStringLiteral("1 × 60 min a day"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BlockRowLook look = blockRowLook(c.block, c.flags);
        EXPECT_EQ(look.summary, c.summary);
        EXPECT_EQ(look.summaryWarns, c.warns);
    }
}

TEST(BlockRowLookTest, ArabicIsolatesTheSiteNames) {
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    const QString summary = blockRowSummary(sites({"a.example", "b.example"}), {});
    EXPECT_EQ(summary, QChar(0x2068) + QStringLiteral("a.example") + QChar(0x2069) +
                           localized(QStringLiteral("list separator"), {}, QStringLiteral("Lists")) +
                           QChar(0x2068) + QStringLiteral("b.example") + QChar(0x2069));
}

TEST(BlockRowLookTest, TheSwitchAndTheLockControlFollowSessionAndLock) {
    Block off = sites({"a.example"});
    off.lock = BlockLock::timeRange(HourMinute{9, 0}, HourMinute{17, 0}, {});
    // A session holds even a switched-off block.
    BlockRowLook look = blockRowLook(off, {.inSession = true});
    EXPECT_TRUE(look.switchOn);
    EXPECT_FALSE(look.switchEnabled);
    EXPECT_EQ(look.onOff, QStringLiteral("On"));
    EXPECT_EQ(look.lockTitle, QStringLiteral("Locked"));
    EXPECT_EQ(look.lockSymbol, QStringLiteral("lock.fill"));
    EXPECT_TRUE(look.lockAccent);
    EXPECT_FALSE(look.lockEnabled);
    EXPECT_EQ(look.lockTooltip, QStringLiteral("A session is using this block"));
    EXPECT_TRUE(look.accentBorder);

    look = blockRowLook(off, {});
    EXPECT_FALSE(look.switchOn);
    EXPECT_EQ(look.onOff, QStringLiteral("Off"));
    EXPECT_EQ(look.lockTitle, QStringLiteral("Time Range lock"));
    EXPECT_EQ(look.lockSymbol, QStringLiteral("lock.open"));
    EXPECT_EQ(look.lockTooltip, QStringLiteral("Choose a lock"));
    EXPECT_FALSE(look.accentBorder);
    EXPECT_EQ(look.switchLabel, QStringLiteral("Block B"));

    look = blockRowLook(Block{}, {.isLocked = true, .isEnforced = true});
    EXPECT_EQ(look.lockTitle, QStringLiteral("Locked"));
    EXPECT_EQ(look.lockTooltip, QStringLiteral("See how to unlock"));
    EXPECT_TRUE(look.lockEnabled);
    EXPECT_TRUE(look.accentBorder);
    EXPECT_EQ(blockRowLook(Block{}, {}).lockTitle, QStringLiteral("Unlocked"));
}

// A block is feminine in Arabic (قائمة حظر): locked and unlocked agree.
TEST(BlockRowLookTest, ArabicLockedAndUnlockedAgreeInGender) {
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    const QString locked = blockRowLook(Block{}, {.isLocked = true}).lockTitle;
    EXPECT_EQ(locked, QStringLiteral("مقفلة"));
    EXPECT_EQ(blockRowLook(Block{}, {}).lockTitle, QStringLiteral("غير ") + locked);
}

} // namespace
} // namespace halvenmoor
