#include "HalvenmoorCore/web/WebBlockPolicy.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/web/AdultList.h"
#include "HalvenmoorCore/web/RuleCompiler.h"
#include "HalvenmoorCore/web/SafeSearch.h"

namespace halvenmoor {
namespace {

using Decision = WebBlockPolicy::Decision;
using Match = WebBlockPolicy::Match;
using Channel = YouTube::Channel;

Block makeBlock(std::string name, std::vector<WebsiteRule> websites, bool enabled = true) {
    Block block;
    block.name = std::move(name);
    block.websites = std::move(websites);
    block.isEnabled = enabled;
    return block;
}

Session makeSession(const Block& block) {
    Session session;
    session.blockName = block.name;
    session.rules = RuleCompiler::compile(block, Tier::firm);
    return session;
}

// A channel function that answers from a fixed table and records what it was asked.
struct FakeChannels {
    std::map<std::string, Channel> answers;
    std::vector<std::string> asked;

    WebBlockPolicy::ChannelFunction function() {
        return [this](const std::string& ref) {
            asked.push_back(ref);
            auto found = answers.find(ref);
            return found == answers.end() ? Channel::unknown() : found->second;
        };
    }
};

std::optional<Decision> decide(const WebBlockPolicy& policy, std::string_view address) {
    return policy.decide(address, [](const std::string&) { return Channel::unknown(); });
}

Decision blocked(std::string name, std::string host) {
    return Decision::block(Match{std::move(name), std::move(host)});
}

const std::string longAddress = "https://example.org/" + std::string(8200, 'a');

TEST(WebBlockPolicy, NothingSwitchedOnIsEmpty) {
    WebBlockPolicy policy(std::nullopt, {makeBlock("Off", {{"example.org", false}}, false)});
    EXPECT_TRUE(policy.isEmpty());
    for (std::string_view address :
         {"https://example.org/", "https://www.google.com/search?q=x", "about:blank"}) {
        EXPECT_EQ(decide(policy, address), std::nullopt) << address;
    }
    EXPECT_EQ(decide(policy, longAddress), std::nullopt);
}

TEST(WebBlockPolicy, KeepsOnlyEntriesThatBlockSomething) {
    Block onlyExceptions = makeBlock("Open", {{"example.org", true}});
    WebBlockPolicy policy(std::nullopt, {onlyExceptions});
    EXPECT_TRUE(policy.entries.empty());
    EXPECT_TRUE(policy.isEmpty());

    onlyExceptions.safeSearch = true;
    WebBlockPolicy withSafeSearch(std::nullopt, {onlyExceptions});
    EXPECT_TRUE(withSafeSearch.entries.empty());
    EXPECT_EQ(withSafeSearch.safeSearchName, "Open");
    EXPECT_FALSE(withSafeSearch.isEmpty());

    Block adult = makeBlock("Clean", {});
    adult.presets = {PresetID::adult};
    WebBlockPolicy adultOnly(std::nullopt, {onlyExceptions, adult});
    ASSERT_EQ(adultOnly.entries.size(), 1u);
    EXPECT_EQ(adultOnly.adultBlockName(), "Clean");
    EXPECT_EQ(WebBlockPolicy(std::nullopt, {onlyExceptions}).adultBlockName(), std::nullopt);
}

TEST(WebBlockPolicy, SessionComesFirstThenBlocksInListOrder) {
    Block first = makeBlock("First", {{"example.org", false}});
    Block second = makeBlock("Second", {{"example.org", false}, {"example.net", false}});
    Block sessionBlock = makeBlock("Session", {{"example.org", false}});

    WebBlockPolicy policy(makeSession(sessionBlock), {first, second});
    ASSERT_EQ(policy.entries.size(), 3u);
    EXPECT_EQ(decide(policy, "https://example.org/"), blocked("Session", "example.org"));
    EXPECT_EQ(decide(policy, "https://www.example.net/"), blocked("Second", "www.example.net"));
    EXPECT_EQ(policy.match("https://example.org/"), (Match{"Session", "example.org"}));

    WebBlockPolicy blocksOnly(std::nullopt, {first, second});
    EXPECT_EQ(decide(blocksOnly, "https://example.org/"), blocked("First", "example.org"));

    // The block a session runs has an entry of its own when it is also on.
    sessionBlock.isEnabled = true;
    EXPECT_EQ(WebBlockPolicy(makeSession(sessionBlock), {sessionBlock}).entries.size(), 2u);
}

TEST(WebBlockPolicy, ExceptionsActInsideTheirOwnEntryOnly) {
    Block wide = makeBlock("Wide", {{"example.org", false}, {"news.example.org", true}});
    Block narrow = makeBlock("Narrow", {{"news.example.org/sport", false}});

    WebBlockPolicy alone(std::nullopt, {wide});
    EXPECT_EQ(decide(alone, "https://news.example.org/sport"), std::nullopt);
    EXPECT_EQ(decide(alone, "https://x.news.example.org/"), std::nullopt);
    EXPECT_EQ(decide(alone, "https://mail.example.org/"), blocked("Wide", "mail.example.org"));

    WebBlockPolicy both(std::nullopt, {wide, narrow});
    EXPECT_EQ(decide(both, "https://news.example.org/sport/today"), blocked("Narrow", "news.example.org"));
    EXPECT_EQ(decide(both, "https://news.example.org/weather"), std::nullopt);

    // A pattern exception opens what its own entry's patterns would block.
    Block words =
        makeBlock("Words", {{"search:games", false}, {"example.org/help", true}, {"example.org", false}});
    WebBlockPolicy patterns(std::nullopt, {words});
    EXPECT_EQ(decide(patterns, "https://example.org/help?q=games"), std::nullopt);
    EXPECT_EQ(decide(patterns, "https://example.com/?q=free+games"), blocked("Words", "example.com"));
}

TEST(WebBlockPolicy, AnEverythingExceptionIsDropped) {
    Block block = makeBlock("All", {{"*", false}, {"*", true}, {"example.org", true}});
    WebBlockPolicy policy(std::nullopt, {block});
    ASSERT_EQ(policy.entries.size(), 1u);
    EXPECT_EQ(policy.entries[0].allowed.size(), 0u);
    EXPECT_EQ(decide(policy, "https://anything.test/"), blocked("All", "anything.test"));
    EXPECT_EQ(decide(policy, "https://example.org/"), std::nullopt);
}

TEST(WebBlockPolicy, TheBlockPageAndTheProductSiteAreNeverBlocked) {
    WebBlockPolicy policy(std::nullopt, {makeBlock("All", {{"*", false}})});
    const std::pair<std::string_view, bool> cases[] = {
        {"http://127.0.0.1:47821/", false},
        {"http://localhost:47830/blocked?site=x", false},
        {"http://LocalHost:47825", false},
        {"http://127.0.0.1:47820/", true},
        {"http://127.0.0.1:47831/", true},
        {"http://127.0.0.1:80/", true},
        {"http://127.0.0.1/", true},
        {"http://127.0.0.2:47821/", true},
        {"http://localhost/", true},
        {"https://halvenmoor.app/", false},
        {"https://www.halvenmoor.app/help", false},
        {"https://nothalvenmoor.app/", true},
        {"https://halvenmoor.app.evil.test/", true},
    };
    for (const auto& [address, isBlocked] : cases) {
        EXPECT_EQ(decide(policy, address).has_value(), isBlocked) << address;
        EXPECT_EQ(policy.match(address).has_value(), isBlocked) << address;
    }
}

TEST(WebBlockPolicy, TooLongAddressesAreBlockedUnderTheFirstName) {
    Block safe = makeBlock("Safe", {});
    safe.safeSearch = true;
    Block sites = makeBlock("Sites", {{"example.net", false}});

    WebBlockPolicy withEntries(std::nullopt, {safe, sites});
    EXPECT_EQ(decide(withEntries, longAddress), blocked("Sites", "Very long address"));
    EXPECT_EQ(withEntries.match(longAddress), (Match{"Sites", "Very long address"}));

    WebBlockPolicy safeOnly(std::nullopt, {safe});
    EXPECT_EQ(decide(safeOnly, longAddress), blocked("Safe", "Very long address"));
    EXPECT_EQ(safeOnly.match(longAddress), std::nullopt);

    // Not a web address at all: nothing to decide, however long.
    EXPECT_EQ(decide(withEntries, "file:///" + std::string(9000, 'a')), std::nullopt);
}

TEST(WebBlockPolicy, SafeSearchComesLast) {
    Block safe = makeBlock("Safe", {});
    safe.safeSearch = true;
    const std::string engine(SafeSearch::unsupportedEngines()[0]);

    WebBlockPolicy safeOnly(std::nullopt, {safe});
    EXPECT_EQ(decide(safeOnly, "https://www.google.com/search?q=cats"),
              Decision::rewrite("https://www.google.com/search?q=cats&safe=active"));
    EXPECT_EQ(decide(safeOnly, "https://www." + engine + "/search?q=cats"), blocked("Safe", engine));
    EXPECT_EQ(decide(safeOnly, "https://example.org/"), std::nullopt);
    EXPECT_EQ(safeOnly.match("https://www.google.com/search?q=cats"), std::nullopt);

    // An entry that blocks the engine wins over the rewrite.
    Block google = makeBlock("NoGoogle", {{"google.com", false}});
    WebBlockPolicy both(std::nullopt, {safe, google});
    EXPECT_EQ(both.safeSearchName, "Safe");
    EXPECT_EQ(decide(both, "https://www.google.com/search?q=cats"), blocked("NoGoogle", "www.google.com"));

    // The session's SafeSearch names the session.
    Block sessionBlock = makeBlock("Session", {{"example.net", false}});
    sessionBlock.safeSearch = true;
    EXPECT_EQ(WebBlockPolicy(makeSession(sessionBlock), {safe}).safeSearchName, "Session");
}

TEST(WebBlockPolicy, AdultSitesAreNamedByTheLabel) {
    Block mine = makeBlock("Mine", {{"my-porn-site.example", false}, {"example.org", false}});
    WebBlockPolicy policy(std::nullopt, {mine});
    // The user's own rule blocked it, yet the page names no adult host.
    EXPECT_EQ(decide(policy, "https://my-porn-site.example/"),
              blocked("Mine", std::string(AdultList::label)));
    EXPECT_EQ(decide(policy, "https://example.org/"), blocked("Mine", "example.org"));
    EXPECT_EQ(decide(policy, "https://other.xxx/"), std::nullopt);

    Block filter = makeBlock("Filter", {});
    filter.presets = {PresetID::adult};
    WebBlockPolicy adult(std::nullopt, {filter});
    EXPECT_EQ(decide(adult, "https://other.xxx/"), blocked("Filter", "Adult content"));
    EXPECT_EQ(decide(adult, "https://www.bing.com/search?q=free+porn"), blocked("Filter", "Adult content"));
    EXPECT_EQ(decide(adult, "https://www.bing.com/search?q=quit+porn"), std::nullopt);
    EXPECT_EQ(decide(adult, "https://example.org/?q=porn"), std::nullopt);
}

// Browsers open hosts with characters that a typed rule may not hold, such as
// "_"; the rules of the domains above such a host still cover it.
TEST(WebBlockPolicy, HostsWithCharactersRulesCantHoldAreStillMatchedByTheirLabels) {
    Block focus = makeBlock("Focus", {{"example.org", false}, {"open.example.org", true}, {"*.bet", false}});
    focus.presets = {PresetID::adult};
    WebBlockPolicy policy(std::nullopt, {focus});
    const std::string adult(AdultList::label);
    const std::pair<std::string_view, std::optional<Decision>> cases[] = {
        {"https://a_b.example.org/", blocked("Focus", "a_b.example.org")},
        {"https://x.a_b.example.org/path?q=1", blocked("Focus", "x.a_b.example.org")},
        {"HTTPS://A_B.Example.ORG./", blocked("Focus", "a_b.example.org")},
        {"https://a_b.example.org:8443/", blocked("Focus", "a_b.example.org")},
        {"https://a_b.open.example.org/", std::nullopt},         // the exception still opens it
        {"https://a_b.007angels.com/", blocked("Focus", adult)}, // on the hashed list
        {"https://a_b.xxx/", blocked("Focus", adult)},           // an adult top-level domain
        {"https://my_porn.example/", blocked("Focus", adult)},   // a keyword in a label
        {"https://a_b.casino.bet/", blocked("Focus", "a_b.casino.bet")},
        {"https://a_b.example.net/", std::nullopt},
        {"https://a_bexample.org/", std::nullopt},
    };
    for (const auto& [address, expected] : cases) {
        EXPECT_EQ(decide(policy, address), expected) << address;
        const Match* match = expected ? expected->match() : nullptr;
        EXPECT_EQ(policy.match(address), match ? std::optional<Match>(*match) : std::nullopt) << address;
    }
}

// What a browser may send to the block page by host alone must be exactly
// what the tab look would block under the same name.
TEST(WebBlockPolicy, HostRedirectsHoldOnlyWhatTheHostAloneDecides) {
    using Redirect = WebBlockPolicy::HostRedirect;
    const std::vector<std::string> always{"localhost", "127.0.0.1", "halvenmoor.app"};
    auto except = [&](std::vector<std::string> more) {
        auto all = always;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    Block session = makeBlock("Session", {{"example.org", false}, {"news.example.org", true}});
    Block paths = makeBlock("Paths", {{"example.net/sport", false}, {"example.com", false}});
    Block later =
        makeBlock("Later", {{"example.net", false}, {"example.org", false}, {"tube.example", false}});
    Block opened =
        makeBlock("Opened", {{"open.example", false}, {"open.example/help", true}, {"shut.example", false}});
    Block searchOpen = makeBlock("SearchOpen", {{"search.example", false}, {"search:homework", true}});
    Block odd = makeBlock(
        "Odd", {{"my-porn-site.example", false}, {"halvenmoor.app", false}, {"plain.example", false}});
    Block video = makeBlock(
        "Video", {{"youtube.com", false}, {"youtube.com/@GoodChannel", true}, {"vimeo.example", false}});

    WebBlockPolicy policy(makeSession(session), {paths, later, opened, searchOpen, odd, video});
    const std::vector<Redirect> expected = {
        {"Session", {"example.org"}, except({"news.example.org"})},
        {"Paths", {"example.com"}, except({})},
        // example.net/sport names "Paths" first; example.org is the session's.
        {"Later", {"example.org", "tube.example"}, except({})},
        {"Opened", {"shut.example"}, except({})},
        // The adult host is named by the label; the product's site is open.
        {"Odd", {"halvenmoor.app", "plain.example"}, except({})},
        {"Video", {"vimeo.example"}, except({})},
    };
    const auto redirects = policy.hostRedirects();
    EXPECT_EQ(redirects, expected);

    // Every host given, and every host below it, is blocked under that name
    // unless an earlier redirect or an exception takes it.
    for (const auto& redirect : redirects) {
        for (const auto& host : redirect.hosts) {
            for (const std::string& address : {"https://" + host + "/", "http://" + host + ":8080/a?b#c",
                                               "https://deep.sub." + host + "/x"}) {
                const auto decision = decide(policy, address);
                const bool open = std::ranges::any_of(redirect.except, [&](const std::string& e) {
                    return address.find("//" + e) != std::string::npos ||
                           address.find("." + e) != std::string::npos;
                });
                if (open) {
                    continue;
                }
                ASSERT_TRUE(decision && decision->match()) << address;
                if (redirect.blockName != "Later" || host != "example.org") {
                    EXPECT_EQ(decision->match()->blockName, redirect.blockName) << address;
                }
            }
        }
    }
    EXPECT_EQ(decide(policy, "https://news.example.org/"), blocked("Later", "news.example.org"));

    // Nothing blocked by host: nothing to give.
    EXPECT_TRUE(WebBlockPolicy(std::nullopt, {makeBlock("Words", {{"search:games", false}})})
                    .hostRedirects()
                    .empty());
}

class VideoChannels : public ::testing::Test {
  protected:
    // Blocks the video service and keeps one channel open by its handle path.
    Block video = makeBlock("Video", {{"youtube.com", false}, {"youtube.com/@GoodChannel", true}});
    FakeChannels channels;
    static constexpr std::string_view watch = "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
    static constexpr std::string_view ref = "v:dQw4w9WgXcQ";
};

TEST_F(VideoChannels, AllowedChannelPagesOpenAtOnce) {
    WebBlockPolicy policy(std::nullopt, {video});
    ASSERT_EQ(policy.entries.size(), 1u);
    EXPECT_EQ(policy.entries[0].allowedChannels, (std::set<std::string, std::less<>>{"goodchannel"}));
    auto function = channels.function();
    EXPECT_EQ(policy.decide("https://www.youtube.com/@goodchannel/videos", function), std::nullopt);
    EXPECT_EQ(policy.decide("https://m.youtube.com/@GoodChannel", function), std::nullopt);
    EXPECT_TRUE(channels.asked.empty());
    EXPECT_EQ(policy.decide("https://www.youtube.com/@other", function), blocked("Video", "www.youtube.com"));
    EXPECT_EQ(policy.decide("https://www.youtube.com/", function), blocked("Video", "www.youtube.com"));
    EXPECT_TRUE(channels.asked.empty());
}

TEST_F(VideoChannels, AWatchPageWaitsForItsChannel) {
    WebBlockPolicy policy(std::nullopt, {video});
    auto function = channels.function();

    EXPECT_EQ(policy.decide(watch, function), Decision::checkChannel(std::string(ref)));
    EXPECT_EQ(policy.match(watch), (Match{"Video", "www.youtube.com"}));

    channels.answers.insert_or_assign(std::string(ref), Channel::known("goodchannel"));
    EXPECT_EQ(policy.decide(watch, function), std::nullopt);
    channels.answers.insert_or_assign(std::string(ref), Channel::known("otherchannel"));
    EXPECT_EQ(policy.decide(watch, function), blocked("Video", "www.youtube.com"));
    channels.answers.insert_or_assign(std::string(ref), Channel::none());
    EXPECT_EQ(policy.decide(watch, function), blocked("Video", "www.youtube.com"));
    EXPECT_EQ(channels.asked, std::vector<std::string>(4, std::string(ref)));

    // A custom channel page needs the page look-up.
    EXPECT_EQ(policy.decide("https://www.youtube.com/c/Good", function), Decision::checkChannel("p:c/Good"));
}

TEST_F(VideoChannels, APendingReferenceLastsUntilABlockOrTheEnd) {
    Block plain = makeBlock("Plain", {{"example.org", false}});
    Block shut = makeBlock("Shut", {{"youtube.com", false}});
    auto function = channels.function();

    // A later entry that passes keeps the earlier entry's reference.
    WebBlockPolicy pending(makeSession(video), {plain, video});
    EXPECT_EQ(pending.decide(watch, function), Decision::checkChannel(std::string(ref)));

    // An entry that blocks outright wins over a pending reference.
    WebBlockPolicy shutLater(std::nullopt, {video, shut});
    EXPECT_EQ(shutLater.decide(watch, function), blocked("Shut", "www.youtube.com"));

    // An entry without allowed channels asks nothing, so the first block wins.
    channels.asked.clear();
    WebBlockPolicy shutFirst(std::nullopt, {shut, video});
    EXPECT_EQ(shutFirst.decide(watch, function), blocked("Shut", "www.youtube.com"));
    EXPECT_TRUE(channels.asked.empty());

    // With SafeSearch on too, a page waiting for its channel is not rewritten meanwhile.
    Block safe = makeBlock("Safe", {});
    safe.safeSearch = true;
    WebBlockPolicy withSafeSearch(std::nullopt, {safe, video});
    EXPECT_EQ(withSafeSearch.decide(watch, function), Decision::checkChannel(std::string(ref)));
}

TEST(WebBlockPolicy, MatchesAndDecisionsCompareByValue) {
    std::unordered_set<Decision> decisions{blocked("a", "b"), blocked("a", "b"), Decision::rewrite("b"),
                                           Decision::checkChannel("b")};
    EXPECT_EQ(decisions.size(), 3u);
    EXPECT_EQ(Decision::rewrite("x").kind(), Decision::Kind::rewrite);
    EXPECT_EQ(blocked("a", "b").match()->host, "b");
}

} // namespace
} // namespace halvenmoor
