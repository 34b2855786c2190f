/*
 * Tests what each pull turns into: its art, an optional demo address and a ready-made block. The
 * block builder takes a title and a function that lists a preset's hosts, and the tests pass in
 * made-up hosts so that the source of every site can be seen. Most pulls follow one pattern and
 * share a table, while shorts has a fixed list of sites and a test of its own.
 */
#include "HalvenmoorCore/model/OnboardingPull.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

// Each preset lists two hosts named after it, so a block shows which preset
// its sites came from.
std::vector<std::string> fakePresetDomains(PresetID preset) {
    const std::string raw(rawValue(preset));
    return {raw + "-one.example", raw + "-two.example"};
}

// Besides collecting the patterns in order, this fails the running test if a rule is an exception.
// It uses EXPECT because ASSERT can't be used in a function that returns a value.
std::vector<std::string> patterns(const Block& block) {
    std::vector<std::string> result;
    for (const auto& rule : block.websites) {
        EXPECT_FALSE(rule.isException) << rule.pattern;
        result.push_back(rule.pattern);
    }
    return result;
}

TEST(OnboardingPullTest, ArtAndDemoAddresses) {
    EXPECT_EQ(icon(OnboardingPull::shorts), icon(OnboardingPull::video));
    EXPECT_EQ(icon(OnboardingPull::video), "block-video");
    EXPECT_EQ(icon(OnboardingPull::social), icon(OnboardingPull::dating));
    EXPECT_EQ(icon(OnboardingPull::social), "block-nosocial");
    EXPECT_EQ(icon(OnboardingPull::adult), "block-adult");

    for (const auto pull : allOnboardingPulls) {
        const auto address = demo(pull);
        const bool hasDemo = pull != OnboardingPull::adult && pull != OnboardingPull::gambling &&
                             pull != OnboardingPull::dating;
        // ASSERT ends the whole test on a mismatch, so the shorts address read without a check
        // after the loop is known to exist by then.
        ASSERT_EQ(address.has_value(), hasDemo) << rawValue(pull);
        if (address) {
            // rfind with position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(address->rfind("https://", 0), 0u) << *address;
        }
    }
    EXPECT_TRUE(demo(OnboardingPull::shorts)->ends_with("/shorts"));
}

TEST(OnboardingPullTest, DemoHostsLeaveOutWWWAndThePath) {
    // The shorts address ends in /shorts, yet its host is plain youtube.com. A pull without a demo
    // address has no host either.
    const std::pair<OnboardingPull, std::optional<std::string>> cases[] = {
        {OnboardingPull::social, "instagram.com"}, {OnboardingPull::shorts, "youtube.com"},
        {OnboardingPull::news, "cnn.com"},         {OnboardingPull::adult, std::nullopt},
        {OnboardingPull::dating, std::nullopt},
    };
    for (const auto& [pull, host] : cases) {
        EXPECT_EQ(demoHost(pull), host) << rawValue(pull);
    }
}

TEST(OnboardingPullTest, StarterBlocks) {
    struct Case {
        OnboardingPull pull;
        std::vector<std::string> sites;
        std::set<PresetID> presets;
        bool safeSearch;
    };
    // Adult is the exception: it keeps the preset as a category and turns SafeSearch on, where the
    // others copy the preset's hosts into websites and leave presets empty. Shorts isn't here
    // because its sites don't come from a preset.
    const Case cases[] = {
        {OnboardingPull::social, fakePresetDomains(PresetID::social), {}, false},
        {OnboardingPull::video, fakePresetDomains(PresetID::video), {}, false},
        {OnboardingPull::adult, {}, {PresetID::adult}, true},
        {OnboardingPull::games, fakePresetDomains(PresetID::games), {}, false},
        {OnboardingPull::news, fakePresetDomains(PresetID::news), {}, false},
        {OnboardingPull::shopping, fakePresetDomains(PresetID::shopping), {}, false},
        {OnboardingPull::gambling, fakePresetDomains(PresetID::gambling), {}, false},
        {OnboardingPull::dating, fakePresetDomains(PresetID::dating), {}, false},
    };
    for (const auto& c : cases) {
        const auto made = block(c.pull, "Title", fakePresetDomains);
        SCOPED_TRACE(std::string(rawValue(c.pull)));
        EXPECT_EQ(made.name, "Title");
        EXPECT_EQ(made.icon, icon(c.pull));
        EXPECT_EQ(patterns(made), c.sites);
        EXPECT_EQ(made.presets, c.presets);
        EXPECT_EQ(made.safeSearch, c.safeSearch);
        EXPECT_TRUE(made.apps.empty());
        EXPECT_FALSE(made.freezesMac);
        EXPECT_EQ(made.challenge, ChallengeSpec::standard());
        // These blocks start switched on, with no lock and no open limit, so they take effect
        // without a further step by the user.
        EXPECT_TRUE(made.isEnabled);
        EXPECT_EQ(made.lock, BlockLock::none());
        EXPECT_EQ(made.openLimit, std::nullopt);
    }
}

TEST(OnboardingPullTest, ShortsBlocksTheShortVideoPathsInOrder) {
    const auto made = block(OnboardingPull::shorts, "Shorts", fakePresetDomains);
    const auto sites = patterns(made);
    // Must stop the test on a wrong size, because the loop and the check after it index up to
    // sites[5].
    ASSERT_EQ(sites.size(), 6u);
    // The order is part of the contract: five sites limited to a path, then one without any slash
    // that covers a whole host.
    const char* paths[] = {"/shorts", "/reels", "/reel", "/reel", "/reels"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(sites[i].ends_with(paths[i])) << sites[i];
    }
    EXPECT_EQ(sites[5].find('/'), std::string::npos) << "the short-video service goes whole";
    for (const auto& site : sites) {
        EXPECT_EQ(site.find("://"), std::string::npos) << site;
    }
    // The same six whatever the presets hold.
    EXPECT_EQ(patterns(block(OnboardingPull::shorts, "Shorts", nullptr)), sites);
    EXPECT_TRUE(made.presets.empty());
    EXPECT_FALSE(made.safeSearch);
}

TEST(OnboardingPullTest, MissingPresetFileGivesNoWebsitesAndEachBlockIsNew) {
    const PresetDomains missing = [](PresetID) { return std::vector<std::string>{}; };
    EXPECT_TRUE(block(OnboardingPull::video, "Video", missing).websites.empty());
    // An empty function is accepted and acts like one that returns no hosts, so the builder must
    // test it before the call.
    EXPECT_TRUE(block(OnboardingPull::video, "Video", nullptr).websites.empty());
    // Two calls with the same arguments still give different ids, so blocks made from one pull can
    // live side by side.
    EXPECT_NE(block(OnboardingPull::news, "News", missing).id,
              block(OnboardingPull::news, "News", missing).id);
}

} // namespace
} // namespace halvenmoor
