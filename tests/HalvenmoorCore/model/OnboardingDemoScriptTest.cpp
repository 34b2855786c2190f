#include "HalvenmoorCore/model/OnboardingDemoScript.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

using Pulls = std::vector<OnboardingPull>;
using DemoBlock = OnboardingDemoScript::State::Block;
using Point = OnboardingDemoScript::Point;

constexpr double infinity = std::numeric_limits<double>::infinity();

// The model's first demo pull: the first active pull with a sample address.
OnboardingDemoScript scriptFor(const Pulls& pulls) {
    std::optional<OnboardingPull> first;
    for (const OnboardingPull pull : pulls) {
        if (demo(pull)) {
            first = pull;
            break;
        }
    }
    return OnboardingDemoScript::make(pulls, first);
}

TEST(OnboardingDemoScript, PicksTheSearchAndTheSiteFromThePulls) {
    struct Case {
        Pulls pulls;
        bool searches;
        std::optional<std::string> site;
    };
    const Case cases[] = {
        {{OnboardingPull::adult}, true, std::nullopt},
        {{OnboardingPull::adult, OnboardingPull::gambling, OnboardingPull::dating}, true, std::nullopt},
        {{OnboardingPull::social, OnboardingPull::adult}, true, "instagram.com"},
        {{OnboardingPull::shorts}, false, "youtube.com"},     // the host of an address with a path
        {{OnboardingPull::gambling}, false, "instagram.com"}, // no sample site: the social one
        {{}, false, "instagram.com"},
        {{OnboardingPull::dating, OnboardingPull::news, OnboardingPull::video}, false, "cnn.com"},
    };
    for (const Case& c : cases) {
        const OnboardingDemoScript script = scriptFor(c.pulls);
        EXPECT_EQ(script.searches, c.searches) << c.pulls.size();
        EXPECT_EQ(script.site, c.site) << c.pulls.size();
    }
}

// A 13-character host without a search: typing 6.5 to 7.89, loading from
// 8.19 to 8.89, blocked from 8.89, settling from 10.89, ended from 11.89.
TEST(OnboardingDemoScript, TypesASiteAndBlocksIt) {
    const OnboardingDemoScript script = scriptFor({OnboardingPull::social});
    ASSERT_EQ(script.site, "instagram.com");
    EXPECT_DOUBLE_EQ(script.typingStart(), 6.5);
    EXPECT_NEAR(script.typingDone(), 7.89, 1e-9);
    EXPECT_NEAR(script.end(), 10.89, 1e-9);

    struct Expect {
        double t;
        std::string address;
        std::optional<Point> cursor;
        double loading;
        std::optional<DemoBlock> block;
        bool ended;
    };
    const Expect frames[] = {
        {5.0, "", std::nullopt, 0, std::nullopt, false},
        {5.8, "", Point{0.74, 0.8}, 0, std::nullopt, false},
        {6.4, "", Point{0.56, 0.172}, 0, std::nullopt, false},
        {6.55, "", Point{0.56, 0.172}, 0, std::nullopt, false},
        {6.6, "i", Point{0.56, 0.172}, 0, std::nullopt, false},
        {7.0, "inst", Point{0.56, 0.172}, 0, std::nullopt, false},
        {7.9, "instagram.com", Point{0.56, 0.172}, 0, std::nullopt, false},
        {8.19, "instagram.com", std::nullopt, 0, std::nullopt, false},
        {8.54, "instagram.com", std::nullopt, 0.5, std::nullopt, false},
        {8.9, "instagram.com", std::nullopt, 0, DemoBlock::site, false},
        {11.88, "instagram.com", std::nullopt, 0, DemoBlock::site, false},
        {11.9, "instagram.com", std::nullopt, 0, DemoBlock::site, true},
    };
    for (const Expect& f : frames) {
        const auto s = script.state(f.t);
        EXPECT_EQ(s.address, f.address) << f.t;
        EXPECT_EQ(s.cursor.has_value(), f.cursor.has_value()) << f.t;
        if (s.cursor && f.cursor) {
            EXPECT_NEAR(s.cursor->x, f.cursor->x, 1e-6) << f.t;
            EXPECT_NEAR(s.cursor->y, f.cursor->y, 1e-6) << f.t;
        }
        EXPECT_NEAR(s.loading, f.loading, 1e-6) << f.t;
        EXPECT_EQ(s.block, f.block) << f.t;
        EXPECT_EQ(s.ended, f.ended) << f.t;
        EXPECT_TRUE(s.query.empty()) << f.t;
        EXPECT_EQ(s.caption, 0) << f.t;
    }
    // The click 0.6 s after the pointer sets off, over 0.35 s.
    EXPECT_EQ(script.state(6.39).click, 0);
    EXPECT_NEAR(script.state(6.575).click, 0.5, 1e-9);
    EXPECT_EQ(script.state(6.96).click, 0);
    EXPECT_NEAR(script.state(9.14).blockAge, 0.25, 1e-9);
    // The caret blinks in 0.53-second periods while the address is typed.
    EXPECT_TRUE(script.state(6.5).caret);  // period 12
    EXPECT_FALSE(script.state(6.9).caret); // period 13
    EXPECT_TRUE(script.state(7.5).caret);  // period 14
    EXPECT_FALSE(script.state(8.5).caret); // typing is over
}

// Adult and social: the search plays, then the pointer goes from the search
// field to the address bar at 10.6 s, clicks at 11.2 s, and the search's
// block gives way when typing starts at 11.3 s.
TEST(OnboardingDemoScript, SearchesThenTypesTheSite) {
    const OnboardingDemoScript script = scriptFor({OnboardingPull::social, OnboardingPull::adult});
    ASSERT_TRUE(script.searches);
    EXPECT_DOUBLE_EQ(script.typingStart(), 11.3);

    struct Expect {
        double t;
        std::string query;
        std::string address;
        std::optional<Point> cursor;
        std::optional<DemoBlock> block;
    };
    const Expect frames[] = {
        {5.7, "", "", std::nullopt, std::nullopt},
        {6.1, "", "", Point{0.5 + 0.24 * 0.224438689, 0.615 + 0.185 * 0.224438689}, std::nullopt},
        {6.55, "x", "", Point{0.5, 0.615}, std::nullopt},
        {6.85, "xx", "", Point{0.5, 0.615}, std::nullopt},
        {7.2, "xxx", "", Point{0.5, 0.615}, std::nullopt},
        {8.0, "xxx", "", Point{0.5, 0.615}, std::nullopt},
        {8.2, "xxx", "", std::nullopt, DemoBlock::search},
        {10.6, "xxx", "", Point{0.5, 0.615}, DemoBlock::search},
        {11.29, "xxx", "", Point{0.56, 0.172}, DemoBlock::search},
        {11.3, "", "", Point{0.56, 0.172}, std::nullopt},
        {11.4, "", "i", Point{0.56, 0.172}, std::nullopt},
    };
    for (const Expect& f : frames) {
        const auto s = script.state(f.t);
        EXPECT_EQ(s.query, f.query) << f.t;
        EXPECT_EQ(s.address, f.address) << f.t;
        EXPECT_EQ(s.cursor.has_value(), f.cursor.has_value()) << f.t;
        if (s.cursor && f.cursor) {
            EXPECT_NEAR(s.cursor->x, f.cursor->x, 1e-5) << f.t;
            EXPECT_NEAR(s.cursor->y, f.cursor->y, 1e-5) << f.t;
        }
        EXPECT_EQ(s.block, f.block) << f.t;
    }
    EXPECT_NEAR(script.state(7.85).loading, 0.5, 1e-9);
    EXPECT_EQ(script.state(8.2).loading, 0);
    EXPECT_NEAR(script.state(11.375).click, 0.5, 1e-9); // the second click, from 11.2 s
    EXPECT_NEAR(script.state(6.575).click, 0.5, 1e-9);  // the first, from 6.4 s
    // The caption fades in from 8.8 s and out from 10.6 s.
    EXPECT_EQ(script.state(8.8).caption, 0);
    EXPECT_NEAR(script.state(9.0).caption, 0.5, 1e-9);
    EXPECT_EQ(script.state(10.0).caption, 1);
    EXPECT_NEAR(script.state(10.75).caption, 0.5, 1e-9);
    EXPECT_EQ(script.state(10.9).caption, 0);
}

// Adult alone: the search's block stays to the end, which is 10.6 s.
TEST(OnboardingDemoScript, SearchAloneEndsWithItsBlock) {
    const OnboardingDemoScript script = scriptFor({OnboardingPull::adult, OnboardingPull::gambling});
    EXPECT_EQ(script.end(), 10.6);
    EXPECT_FALSE(script.state(11.59).ended);
    EXPECT_TRUE(script.state(11.6).ended);
    for (const double t : {8.2, 10.6, 11.3, 20.0, infinity}) {
        const auto s = script.state(t);
        EXPECT_EQ(s.block, DemoBlock::search) << t;
        EXPECT_EQ(s.query, "xxx") << t;
        EXPECT_TRUE(s.address.empty()) << t;
        EXPECT_FALSE(s.cursor) << t;
    }
}

TEST(OnboardingDemoScript, TheLaptopOpensPushesInAndSettles) {
    const OnboardingDemoScript script = scriptFor({OnboardingPull::video});
    const auto first = script.state(0);
    EXPECT_EQ(first.appear, 0);
    EXPECT_EQ(first.lid, 102);
    EXPECT_EQ(first.light, 0);
    EXPECT_EQ(first.scale, 0.62);
    EXPECT_EQ(first.elevation, 12);
    EXPECT_EQ(first.desktop, 0);
    EXPECT_EQ(first.rows, 0);
    // Before the start, the first frame.
    EXPECT_EQ(script.state(-4), first);
    EXPECT_EQ(script.state(-infinity), first);

    // Half way through the lid's swing (the lid curve at 0.5); the screen
    // lights while the lid is within 60 degrees of open.
    const auto opening = script.state(1.5);
    EXPECT_NEAR(opening.lid, 102 * (1 - 0.791244737), 1e-4);
    EXPECT_NEAR(opening.light, (60 - opening.lid) / 50, 1e-12);
    EXPECT_EQ(opening.appear, 1);

    const auto pushing = script.state(2.9); // half way: the push curve is symmetric
    EXPECT_NEAR(pushing.scale, 0.81, 1e-6);
    EXPECT_NEAR(pushing.elevation, 8, 1e-6);
    EXPECT_EQ(pushing.lid, 0);
    EXPECT_EQ(pushing.light, 1);

    EXPECT_NEAR(script.state(2.85).desktop, 0.5, 1e-9);
    EXPECT_NEAR(script.state(4.04).rows, 1, 1e-9);
    EXPECT_NEAR(script.state(4.6).rows, 5, 1e-9);
    EXPECT_NEAR(script.state(5.5).browser, OnboardingDemoScript::settleCurve(0.5), 1e-12);

    const auto pushed = script.state(5);
    EXPECT_NEAR(pushed.scale, 1, 1e-12);
    EXPECT_NEAR(pushed.elevation, 4, 1e-12);
    EXPECT_EQ(pushed.home, 1);
}

// Far past the end, and at infinity, the last frame: settled to 0.9, ended,
// with the rows still counting (the screen draws only its four).
TEST(OnboardingDemoScript, FarFutureTimesGiveTheLastFrame) {
    const OnboardingDemoScript script = scriptFor({OnboardingPull::news, OnboardingPull::adult});
    for (const double t : {script.end() + 1, 1e6, 1e300, infinity}) {
        const auto s = script.state(t);
        EXPECT_TRUE(s.ended) << t;
        EXPECT_NEAR(s.scale, 0.9, 1e-12) << t;
        EXPECT_EQ(s.block, DemoBlock::site) << t;
        EXPECT_EQ(s.address, "cnn.com") << t;
        EXPECT_TRUE(std::isfinite(s.rows)) << t;
        EXPECT_GT(s.rows, 4) << t;
    }
    EXPECT_EQ(script.state(infinity), script.state(sceneTimeLimit));
    EXPECT_EQ(script.state(std::numeric_limits<double>::quiet_NaN()), script.state(0));
}

// A host is typed character by character as a reader sees them.
TEST(OnboardingDemoScript, TypesWholeCharacters) {
    OnboardingDemoScript script;
    script.site = "e\u0301t\u00e9.example";
    const double start = script.typingStart();
    EXPECT_EQ(script.state(typingEnd(1, start)).address, "e\u0301");
    EXPECT_EQ(script.state(typingEnd(2, start)).address, "e\u0301t");
    EXPECT_NEAR(script.typingDone(), typingEnd(11, start), 1e-12);
}

} // namespace
} // namespace halvenmoor
