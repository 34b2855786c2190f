/*
 * Tests how planned blocks are compared with the blocks a user already has, and how a pre-made
 * block is recognised as unchanged. Small builders make blocks with random ids, so results have to
 * follow from content and are compared by name. Most tables start from one known block, apply a
 * single change through a lambda and state the expected verdict. The starter check also takes a
 * set of pre-made names and a function that lists the hosts of a preset, which lets the tests swap
 * in an empty list.
 */
#include "HalvenmoorCore/model/OnboardingPlan.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

// Looks the preset up in a fixed table and gives an empty list for one that isn't there.
// shared.example stands under both social and video on purpose: joining those two must yield it
// once, or the starter rows with several presets would fail.
std::vector<std::string> presetHosts(PresetID preset) {
    static const std::map<PresetID, std::vector<std::string>> hosts{
        {PresetID::social, {"social-a.example", "social-b.example", "shared.example"}},
        {PresetID::video, {"video-a.example", "shared.example"}},
        {PresetID::news, {"news-a.example"}},
        {PresetID::games, {"games-a.example"}},
    };
    const auto found = hosts.find(preset);
    return found == hosts.end() ? std::vector<std::string>{} : found->second;
}

// One flag applies to the whole list, so a mix of normal and exception rules needs a push_back
// afterwards, as some cases below do.
std::vector<WebsiteRule> rules(std::initializer_list<const char*> patterns, bool isException = false) {
    std::vector<WebsiteRule> result;
    for (const char* pattern : patterns) {
        result.push_back(WebsiteRule{pattern, isException});
    }
    return result;
}

// Every call draws a new id, so two blocks built from the same arguments still differ by id.
// Fields not set here keep the defaults of Block.
Block makeBlock(std::string name, std::vector<WebsiteRule> websites, bool isEnabled = true) {
    Block block;
    block.id = Uuid::random();
    block.name = std::move(name);
    block.websites = std::move(websites);
    block.isEnabled = isEnabled;
    return block;
}

// Keeps the order of the blocks, so comparing the result also checks the order in which they were
// returned.
std::vector<std::string> names(const std::vector<Block>& blocks) {
    std::vector<std::string> result;
    for (const auto& block : blocks) {
        result.push_back(block.name);
    }
    return result;
}

// The line runs between 12 and 13: up to 12 the social and shorts pulls are added to the three
// that also apply to teens. Ages 0, 12, 13 and 17 pin the ends of both groups.
TEST(OnboardingPlanTest, ChildPullsByAge) {
    const std::set<OnboardingPull> young{OnboardingPull::adult, OnboardingPull::gambling,
                                         OnboardingPull::dating, OnboardingPull::social,
                                         OnboardingPull::shorts};
    const std::set<OnboardingPull> teen{OnboardingPull::adult, OnboardingPull::gambling,
                                        OnboardingPull::dating};
    EXPECT_EQ(OnboardingPlan::childPulls(12), young);
    EXPECT_EQ(OnboardingPlan::childPulls(0), young);
    EXPECT_EQ(OnboardingPlan::childPulls(13), teen);
    EXPECT_EQ(OnboardingPlan::childPulls(17), teen);
}

TEST(OnboardingPlanTest, MatchingComparesWebsitesAsSetsPresetsAndSafeSearchOnly) {
    const Block planned = makeBlock("Planned", rules({"a.example", "b.example"}));
    struct Case {
        const char* name;
        std::function<void(Block&)> change;
        bool matches;
    };
    const Case cases[] = {
        {"same", [](Block&) {}, true},
        {"other order, one repeated",
         [](Block& b) {
             // Three rules stand against the plan's two, in another order. They still match,
             // because as a set both are a.example and b.example.
             b.websites = rules({"b.example", "a.example", "b.example"});
         },
         true},
        {"name, icon, apps, switch, challenge, lock, limit differ",
         [](Block& b) {
             // Every field changed here may differ without breaking the match, so a user's own
             // name, switch or lock doesn't make the block a different one.
             b.name = "Mine";
             b.icon = "block-study";
             b.apps.push_back(AppRule{"org.example.app", "App", std::nullopt});
             b.freezesMac = true;
             b.isEnabled = false;
             b.challenge = ChallengeSpec{ChallengeStyle::words, 5};
             b.lock = BlockLock::delay(60);
         },
         true},
        {"one more exception rule",
         [](Block& b) {
             // The exception flag is part of a rule's identity: an added exception breaks the
             // match, and so does flipping the flag on an existing pattern in the next case.
             b.websites.push_back(WebsiteRule{"c.example", true});
         },
         false},
        {"a rule turned into an exception", [](Block& b) { b.websites[0].isException = true; }, false},
        {"a site missing", [](Block& b) { b.websites.pop_back(); }, false},
        {"a preset more", [](Block& b) { b.presets.insert(PresetID::news); }, false},
        {"SafeSearch on", [](Block& b) { b.safeSearch = true; }, false},
    };
    for (const auto& c : cases) {
        // Each case works on its own copy, so changes don't pile up. The new id shows that even
        // the unchanged case matches by content.
        Block block = planned;
        block.id = Uuid::random();
        c.change(block);
        EXPECT_EQ(OnboardingPlan::matches(block, planned), c.matches) << c.name;
    }
}

TEST(OnboardingPlanTest, LockableAndMissing) {
    const Block socialPlan = makeBlock("plan social", rules({"s.example"}));
    const Block videoPlan = makeBlock("plan video", rules({"v.example"}));
    const Block newsPlan = makeBlock("plan news", rules({"n.example"}));
    const std::vector<Block> planned{socialPlan, videoPlan, newsPlan};

    Block lockedVideo = makeBlock("locked video", rules({"v.example"}));
    lockedVideo.lock = BlockLock::delay(60);
    // The order matters for the expectations: mine[0] matches no plan and is used alone further
    // down, and two blocks match the social plan, one of them through a repeated rule.
    const std::vector<Block> mine{
        makeBlock("other", rules({"x.example"})),
        makeBlock("social twice", rules({"s.example", "s.example"})),
        makeBlock("off news", rules({"n.example"}), false),
        lockedVideo,
        makeBlock("social again", rules({"s.example"})),
    };

    // Both social blocks come back, in the order of the user's list and not once per plan. The
    // news block drops out because it is off, the video block because it has a lock already.
    EXPECT_EQ(names(OnboardingPlan::lockable(planned, mine)),
              (std::vector<std::string>{"social twice", "social again"}));
    EXPECT_TRUE(OnboardingPlan::lockable({}, mine).empty());

    // Off and locked blocks aren't lockable, but they still count as present.
    EXPECT_TRUE(OnboardingPlan::missing(planned, mine).empty());
    // What is missing comes back in plan order, and these are the planned blocks themselves, as
    // their names show.
    EXPECT_EQ(names(OnboardingPlan::missing(planned, {mine[0]})),
              (std::vector<std::string>{"plan social", "plan video", "plan news"}));
    EXPECT_EQ(names(OnboardingPlan::missing(planned, {lockedVideo})),
              (std::vector<std::string>{"plan social", "plan news"}));
}

// A pre-made "No Social" block as the blocks code makes it when it lists the
// preset's hosts as websites.
Block noSocialStarter() {
    // The starter is made switched off. Turning it on is one of the changes that make it count as
    // touched.
    Block block = makeBlock("No Social", {}, false);
    // The art picks which presets the websites are compared with, so changing the icon alone can
    // turn an untouched block into a touched one.
    block.icon = "block-nosocial";
    for (const auto& host : presetHosts(PresetID::social)) {
        block.websites.push_back(WebsiteRule{host, false});
    }
    return block;
}

TEST(OnboardingPlanTest, UntouchedStarters) {
    // The block's name must be in this set. It needn't belong to the art: the study case below
    // keeps the name No Social and still passes.
    const std::set<std::string> premade{"No Social", "Deep Work", "Study", "SafeSearch"};
    struct Case {
        const char* name;
        std::function<void(Block&)> change;
        bool untouched;
    };
    const Case cases[] = {
        {"as made", [](Block&) {}, true},
        {"sites in another order", [](Block& b) { std::swap(b.websites.front(), b.websites.back()); }, true},
        {"one domain removed", [](Block& b) { b.websites.pop_back(); }, false},
        {"one domain added",
         [](Block& b) {
             b.websites.push_back(WebsiteRule{"more.example", false});
         },
         false},
        {"switched on", [](Block& b) { b.isEnabled = true; }, false},
        {"renamed", [](Block& b) { b.name = "My Social"; }, false},
        {"locked", [](Block& b) { b.lock = BlockLock::delay(60); }, false},
        {"with an app",
         [](Block& b) {
             b.apps.push_back(AppRule{"org.example.app", "App", std::nullopt});
         },
         false},
        {"with a preset", [](Block& b) { b.presets.insert(PresetID::social); }, false},
        {"freezes", [](Block& b) { b.freezesMac = true; }, false},
        {"other challenge",
         [](Block& b) {
             b.challenge = ChallengeSpec{ChallengeStyle::characters, 64};
         },
         false},
        {"an exception",
         [](Block& b) {
             b.websites.push_back(WebsiteRule{"social-a.example/ok", true});
         },
         false},
        {"unknown art", [](Block& b) { b.icon = "block-video"; }, false},
        {"study art with social sites", [](Block& b) { b.icon = "block-study"; }, false},
        {"deep work art with its three presets joined",
         [](Block& b) {
             // This art stands for social, video and news together. Their lists hold 3 + 2 + 1 = 6
             // hosts, but shared.example occurs twice, so five distinct sites are expected.
             b.icon = "block-deepwork";
             b.name = "Deep Work";
             b.websites = rules({"news-a.example", "shared.example", "video-a.example", "social-b.example",
                                 "social-a.example"});
         },
         true},
        {"study art with its presets joined",
         [](Block& b) {
             // Study joins social, video and games, so the games host takes the place of the news
             // host used for deep work.
             b.icon = "block-study";
             b.websites = rules({"social-a.example", "social-b.example", "shared.example", "video-a.example",
                                 "games-a.example"});
         },
         true},
        // Pre-made the way the default blocks are: categories, no websites.
        {"categories instead of websites",
         [](Block& b) {
             // Without websites the block no longer equals the hosts behind its art, and a preset
             // on the block counts as a change by itself.
             b.websites.clear();
             b.presets = {PresetID::social};
         },
         false},
        {"SafeSearch only",
         [](Block& b) {
             // The SafeSearch starter has no hosts to compare: it is untouched with the switch on
             // and the website list empty. The two cases after it break one of these conditions
             // each, the list or the art.
             b.name = "SafeSearch";
             b.icon = "block-safesearch";
             b.websites.clear();
             b.safeSearch = true;
         },
         true},
        {"SafeSearch with a website",
         [](Block& b) {
             b.icon = "block-safesearch";
             b.websites = rules({"a.example"});
             b.safeSearch = true;
         },
         false},
        {"SafeSearch with other art",
         [](Block& b) {
             b.websites.clear();
             b.safeSearch = true;
         },
         false},
    };
    for (const auto& c : cases) {
        Block block = noSocialStarter();
        c.change(block);
        EXPECT_EQ(OnboardingPlan::isUntouchedStarter(block, premade, presetHosts), c.untouched) << c.name;
    }
}

TEST(OnboardingPlanTest, WithoutPresetListsOnlyAnEmptyStarterIsUntouched) {
    const std::set<std::string> premade{"No Social"};
    const PresetDomains none = [](PresetID) { return std::vector<std::string>{}; };
    // With no lists the expected set of hosts is empty, so the three social sites now look like
    // additions. The same block without websites equals that empty set and passes.
    EXPECT_FALSE(OnboardingPlan::isUntouchedStarter(noSocialStarter(), premade, none));
    Block empty = noSocialStarter();
    empty.websites.clear();
    EXPECT_TRUE(OnboardingPlan::isUntouchedStarter(empty, premade, none));
}

} // namespace
} // namespace halvenmoor
