#include "HalvenmoorCore/web/HostMatcher.h"

#include <unordered_set>

#include <gtest/gtest.h>

#include "HalvenmoorCore/web/Hashing.h"
#include "HalvenmoorCore/web/HostNames.h"

namespace halvenmoor {
namespace {

TEST(HostNames, NormalisesTypedTextAndHosts) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"  Ftp://Sub.Example.ORG:8443/path?x=1 ", "sub.example.org"},
        {"example.org.", "example.org"},
        {"example.org...", "example.org"},
        {"*.example.org", "example.org"},
        {"*.*.example.org", std::nullopt}, // only one "*." goes
        {"example.org?q=a/b", "example.org"},
        {"https://example.org:8080", "example.org"},
        {"localhost", "localhost"},
        {"localhost:3000", "localhost"},
        {"intranet", std::nullopt},
        {"192.0.2.7", "192.0.2.7"},
        {"exa mple.org", std::nullopt},
        {"example.org#top", std::nullopt},
        {"[2001:db8::1]", std::nullopt},
        {"user@example.org", std::nullopt},
        {"under_score.org", std::nullopt},
        {"", std::nullopt},
        {" \n ", std::nullopt},
        {".", std::nullopt},
        {"Bücher.Example", "xn--bcher-kva.example"},
        {"ｅｘａｍｐｌｅ．ｏｒｇ", "example.org"},
        // A full stop of another script at the end only shows as "." after
        // the conversion; it must not survive into the host.
        {"bücher.example。", "xn--bcher-kva.example"},
        {"xn--zz.ü", std::nullopt},
        {"\xff.org", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(normalizeHost(text), expected) << text;
    }
}

TEST(HostNames, HostsForMatchingKeepCharactersRulesCantHold) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"A_B.Example.ORG.", "a_b.example.org"},
        {"https://a_b.example.org:8443/x", "a_b.example.org"},
        {"*.a_b.example.org", "a_b.example.org"},
        {"Sub.Example.ORG", "sub.example.org"},
        {"localhost", "localhost"},
        {"a_b", std::nullopt},
        {"exa mple.org", std::nullopt},
        {"exa\tmple.org", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(hostForMatching(text), expected) << text;
        if (auto normal = normalizeHost(text)) {
            EXPECT_EQ(hostForMatching(text), normal) << text;
        }
    }
}

TEST(HostNames, NormalisingTwiceChangesNothing) {
    for (std::string_view text :
         {"Sub.Example.ORG.", "*.bücher.example", "http://x.org:1/y", "localhost:1"}) {
        auto once = normalizeHost(text);
        ASSERT_TRUE(once) << text;
        EXPECT_EQ(normalizeHost(*once), once);
    }
}

TEST(HostNames, MakesRulesFromTypedText) {
    EXPECT_EQ(makeHostRule("WWW.Example.org/", true), (HostRule{"www.example.org", true}));
    EXPECT_EQ(makeHostRule("nothing", false), std::nullopt);
}

TEST(HostNames, HostsBelowADomainAreWithinIt) {
    EXPECT_TRUE(isHostWithin("example.org", "example.org"));
    EXPECT_TRUE(isHostWithin("a.b.example.org", "example.org"));
    EXPECT_FALSE(isHostWithin("badexample.org", "example.org"));
    EXPECT_FALSE(isHostWithin("example.org.evil.test", "example.org"));
    EXPECT_FALSE(isHostWithin("org", "example.org"));
}

TEST(HostMatcher, SplitsRulesInOrderAsTheyStand) {
    const HostRule rules[] = {{"b.org", false}, {"Open.org", true}, {"a.org", false}, {"b.org", false}};
    HostMatcher matcher(rules, false);
    EXPECT_EQ(matcher.blocks, (std::vector<std::string>{"b.org", "a.org", "b.org"}));
    EXPECT_EQ(matcher.exceptions, (std::vector<std::string>{"Open.org"}));
}

TEST(HostMatcher, BlocksHostsAndTheHostsBelowThem) {
    const HostRule rules[] = {{"example.org", false}, {"news.example.org", true}};
    HostMatcher matcher(rules, false);
    const std::pair<std::string_view, bool> cases[] = {
        {"example.org", true},
        {"a.b.example.org", true},
        {"EXAMPLE.org.", true},
        {"mail.example.org", true},
        {"https://example.org/x", true},
        {"badexample.org", false},
        {"example.org.evil.test", false},
        {"news.example.org", false},
        {"x.news.example.org", false},
        {"a_b.example.org", true},
        {"a_b.news.example.org", false},
        {"", false},
    };
    for (const auto& [host, blocked] : cases) {
        EXPECT_EQ(matcher.shouldBlock(host), blocked) << host;
    }
    EXPECT_TRUE(matcher.isException("x.news.example.org"));
    EXPECT_FALSE(matcher.isException("X.NEWS.example.org")); // not normalised here
}

TEST(HostMatcher, ExceptionsWinOverTheAdultList) {
    const HostRule rules[] = {{"open.xxx", true}};
    HostMatcher matcher(rules, true);
    EXPECT_FALSE(matcher.shouldBlock("open.xxx"));
    EXPECT_TRUE(matcher.shouldBlock("closed.xxx"));
    EXPECT_FALSE(matcher.shouldBlock(""));
    EXPECT_FALSE(matcher.shouldBlock("not a host.xxx"));
    EXPECT_TRUE(matcher.shouldBlock("a_b.xxx"));
    EXPECT_FALSE(matcher.shouldBlock("a_b.open.xxx"));

    HostMatcher off(rules, false);
    EXPECT_FALSE(off.shouldBlock("closed.xxx"));
}

TEST(HostMatcher, BlocksAnythingOnlyWithBlocksOrTheAdultList) {
    const HostRule onlyOpen[] = {{"example.org", true}};
    EXPECT_FALSE(HostMatcher(onlyOpen, false).blocksAnything());
    EXPECT_TRUE(HostMatcher(std::vector<HostRule>{}, true).blocksAnything());
    const HostRule oneBlock[] = {{"example.org", false}};
    EXPECT_TRUE(HostMatcher(oneBlock, false).blocksAnything());
}

TEST(HostMatcher, RulesHashByHostAndFlag) {
    std::unordered_set<HostRule> rules{{"a.org", false}, {"a.org", true}, {"a.org", false}};
    EXPECT_EQ(rules.size(), 2u);
    std::unordered_set<PatternRule> patterns{{"*", false}, {"*", false}, {"*", true}};
    EXPECT_EQ(patterns.size(), 2u);
}

} // namespace
} // namespace halvenmoor
