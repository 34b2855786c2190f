#include "HalvenmoorCore/web/RuleCompiler.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/model/TierPolicy.h"
#include "HalvenmoorCore/web/Presets.h"

namespace halvenmoor {
namespace {

Block blockWith(std::vector<WebsiteRule> websites, std::set<PresetID> presets = {}) {
    Block block;
    block.name = "Work";
    block.websites = std::move(websites);
    block.presets = std::move(presets);
    return block;
}

TEST(RuleCompiler, CompilesWebsitesInOrder) {
    struct Case {
        std::string name;
        std::vector<WebsiteRule> websites;
        std::vector<HostRule> hostRules;
        std::vector<PatternRule> patterns;
    };
    const Case cases[] = {
        {"one host under three spellings",
         {{"Example.org", false},
          {"example.org/", false},
          {"ftp://example.org", false},
          {"news.example.org", true}},
         {{"example.org", false}, {"news.example.org", true}},
         {}},
        {"same host blocked and open keeps both",
         {{"example.org", true}, {"www.example.org", false}, {"EXAMPLE.org", true}},
         {{"example.org", true}, {"example.org", false}},
         {}},
        {"patterns are not de-duplicated",
         {{"search:free games", false}, {"search:free games", false}, {"*", false}, {"*", true}},
         {},
         {{"search:free games", false}, {"search:free games", false}, {"*", false}, {"*", true}}},
        {"patterns keep the website order and canonical text",
         {{"search_word:Free  Games", true},
          {"example.org/News/", false},
          {"*.XXX", false},
          {"url:ab", false}},
         {},
         {{"word:free games", true}, {"example.org/news", false}, {"*.xxx", false}, {"url:ab", false}}},
        {"unreadable entries leave no trace",
         {{"%%%", false},
          {"exa*mple.org", false},
          {"search:a", false},
          {"intranet", true},
          {"example.org", false}},
         {{"example.org", false}},
         {}},
    };
    for (const auto& c : cases) {
        RuleSnapshot snapshot = RuleCompiler::compile(blockWith(c.websites), Tier::gentle);
        EXPECT_EQ(snapshot.hostRules, c.hostRules) << c.name;
        EXPECT_EQ(snapshot.patterns, c.patterns) << c.name;
    }
}

TEST(RuleCompiler, ExpandsPresetsSortedByRawValueAfterTheWebsites) {
    Presets::Lists lists{
        {PresetID::social, {"shared.example", "social.example", "typed.example"}},
        {PresetID::video, {"video.example", "shared.example", "video.example"}},
        {PresetID::dating, {"dating.example"}},
    };
    Block block = blockWith({{"typed.example", false}, {"video.example", true}},
                            {PresetID::video, PresetID::social, PresetID::dating, PresetID::news});
    RuleSnapshot snapshot = RuleCompiler::compile(block, Tier::gentle, lists);
    const std::vector<HostRule> expected{
        {"typed.example", false},  {"video.example", true},   {"dating.example", false},
        {"shared.example", false}, {"social.example", false}, {"video.example", false},
    };
    EXPECT_EQ(snapshot.hostRules, expected);
    EXPECT_FALSE(snapshot.adult);

    // The built-in lists expand in the same order.
    Block builtIn = blockWith({}, {PresetID::video, PresetID::dating});
    std::vector<HostRule> expectedBuiltIn;
    for (PresetID preset : {PresetID::dating, PresetID::video}) {
        for (const auto& host : Presets::domains(preset)) {
            expectedBuiltIn.push_back({host, false});
        }
    }
    ASSERT_FALSE(expectedBuiltIn.empty());
    EXPECT_EQ(RuleCompiler::compile(builtIn, Tier::gentle).hostRules, expectedBuiltIn);
}

TEST(RuleCompiler, TheAdultPresetIsOnlyASwitch) {
    RuleSnapshot snapshot = RuleCompiler::compile(blockWith({}, {PresetID::adult}), Tier::gentle);
    EXPECT_TRUE(snapshot.hostRules.empty());
    EXPECT_TRUE(snapshot.adult);
    EXPECT_FALSE(snapshot.isEmpty());
}

TEST(RuleCompiler, TheTierOnlyAddsTheSystemToolsWhenLocked) {
    Block block = blockWith({});
    block.freezesMac = true;
    block.safeSearch = true;
    const auto& tools = TierPolicy::lockedSystemToolBundleIDs();
    EXPECT_EQ(RuleCompiler::compile(block, Tier::locked).bundleIDs, tools);
    EXPECT_TRUE(RuleCompiler::compile(block, Tier::gentle).bundleIDs.empty());
    EXPECT_TRUE(RuleCompiler::compile(block, Tier::firm).bundleIDs.empty());

    block.apps = {{"org.example.Chat", "Chat", std::nullopt},
                  {"org.example.Chat", "Chat copy", std::nullopt},
                  {"com.apple.Terminal", "Terminal", std::nullopt}};
    RuleSnapshot gentle = RuleCompiler::compile(block, Tier::gentle);
    EXPECT_EQ(gentle.bundleIDs, (std::set<std::string>{"org.example.Chat", "com.apple.Terminal"}));
    EXPECT_TRUE(gentle.freezesMac);
    EXPECT_TRUE(gentle.safeSearch);
    EXPECT_EQ(RuleCompiler::compile(block, Tier::locked).bundleIDs.size(), tools.size() + 1);
}

TEST(RuleCompiler, AnExceptionAloneIsNotAnEmptySnapshot) {
    EXPECT_FALSE(RuleCompiler::compile(blockWith({{"example.org", true}}), Tier::gentle).isEmpty());
    EXPECT_TRUE(RuleCompiler::compile(blockWith({{"%%%", false}}), Tier::gentle).isEmpty());
}

} // namespace
} // namespace halvenmoor
