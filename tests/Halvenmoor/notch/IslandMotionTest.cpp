// The island's motion as numbers at chosen times: the spring between the
// sizes of its modes, the fades of its contents and the shake of a blocked
// site, from their start through their middle to their rest, and at once
// when nothing may move.

#include "Halvenmoor/notch/IslandMotion.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

// The spring's first peak: half a swing of its damped period.
const double peak = 0.38 / (2 * std::sqrt(1 - 0.82 * 0.82));

TEST(IslandSpringTest, SetsOffOvershootsALittleAndSettles) {
    struct Row {
        const char* when;
        double t;
        double value;
    };
    // From 0 to 1 at rest: the values of the damped swing, worked out apart.
    for (const Row& row :
         {Row{"before", -1, 0}, Row{"start", 0, 0}, Row{"early", 0.05, 0.216653},
          Row{"middle", 0.19, 0.910967}, Row{"peak", peak, 1.011100}, Row{"a response on", 0.38, 1.008839},
          Row{"long after", 10, 1}, Row{"never", std::numeric_limits<double>::infinity(), 1},
          Row{"not a time", std::numeric_limits<double>::quiet_NaN(), 0}}) {
        EXPECT_NEAR(islandSpring.value(0, 0, 1, row.t), row.value, 1e-6) << row.when;
    }
    // It starts at the speed it is given and turns at its peak.
    EXPECT_NEAR(islandSpring.velocity(0, 3, 1, 0), 3, 1e-12);
    EXPECT_NEAR(islandSpring.velocity(0, 0, 1, peak), 0, 1e-9);
}

TEST(IslandSpringTest, SettlesWithinItsToleranceFromItsSettleTimeOn) {
    struct Row {
        double from;
        double velocity;
        double to;
        double tolerance;
        double settle;
    };
    for (const Row& row : {Row{0, 0, 1, 0.002, 0.499510}, Row{316, 0, 420, 0.1, 0.553526},
                           Row{32, 0, 96, 0.1, 0.517718}, Row{1, 0, 1, 0.1, 0}}) {
        const double settle = islandSpring.settleTime(row.from, row.velocity, row.to, row.tolerance);
        EXPECT_NEAR(settle, row.settle, 1e-6) << row.from << " → " << row.to;
        for (double t = settle; t < settle + 1; t += 0.01) {
            ASSERT_LE(std::abs(islandSpring.value(row.from, row.velocity, row.to, t) - row.to), row.tolerance)
                << row.from << " → " << row.to << " at " << t;
        }
    }
}

// A compact closing row beside a drawn notch 160 × 32, and its expanded card.
const IslandFrame compact = restingFrame(316, 32, true, false, 32);
const IslandFrame expanded = restingFrame(420, 96, false, false, 32);

TEST(IslandMorphTest, RestingFramesOfTheKindsOfIsland) {
    EXPECT_EQ(compact, (IslandFrame{316, 32, 12.8, 0, 1}));
    EXPECT_EQ(expanded, (IslandFrame{420, 96, 20, 0.4, 1}));
    EXPECT_EQ(restingFrame(420, 96, false, true, 32), IslandFrame{});
}

TEST(IslandMorphTest, SpringsBetweenTheSizesOfTwoModes) {
    IslandMorph morph;
    morph.follow(compact, 10, false);
    morph.follow(expanded, 10, true);
    struct Row {
        const char* when;
        double t;
        double width;
        double height;
    };
    for (const Row& row : {Row{"start", 10, 316, 32}, Row{"middle", 10.19, 410.740600, 90.301907},
                           Row{"peak", 10 + peak, 421.154387, 96.710392}}) {
        const IslandFrame frame = morph.at(row.t);
        EXPECT_NEAR(frame.width, row.width, 1e-5) << row.when;
        EXPECT_NEAR(frame.height, row.height, 1e-5) << row.when;
        EXPECT_FALSE(morph.settledAt(row.t)) << row.when;
    }
    // The shadow's opacity follows the same spring but never past 0.4's
    // overshoot into nonsense: an opacity stays within 0 … 1.
    EXPECT_NEAR(morph.at(10.19).shadow, 0.4 * 0.910967, 1e-5);
    EXPECT_NEAR(morph.at(10.19).bottomRadius, 12.8 + 7.2 * 0.910967, 1e-5);
    // The width moves furthest and settles last.
    EXPECT_FALSE(morph.settledAt(10.5535));
    EXPECT_TRUE(morph.settledAt(10.5536));
    EXPECT_EQ(morph.at(10.5536), expanded);
    EXPECT_EQ(morph.at(1e12), expanded);
}

TEST(IslandMorphTest, TurningBackMidwayKeepsItsPlaceAndSpeed) {
    IslandMorph morph;
    morph.follow(compact, 0, false);
    morph.follow(expanded, 0, true);
    const double turn = 0.1;
    const IslandFrame before = morph.at(turn);
    const double speed = (morph.at(turn).width - morph.at(turn - 1e-6).width) / 1e-6;
    ASSERT_GT(speed, 0);
    morph.follow(compact, turn, true);
    EXPECT_NEAR(morph.at(turn).width, before.width, 1e-9);
    // Still growing for a moment before it turns back.
    EXPECT_NEAR((morph.at(turn + 1e-6).width - morph.at(turn).width) / 1e-6, speed, speed * 1e-3);
    EXPECT_GT(morph.at(turn + 0.01).width, before.width);
    EXPECT_EQ(morph.target(), compact);
    EXPECT_EQ(morph.at(turn + 2), compact);
}

TEST(IslandMorphTest, HidingFadesTheShapeItHasAndShowingFadesTheNewOneIn) {
    const IslandFrame hidden = restingFrame(0, 0, false, true, 32);
    IslandMorph morph;
    morph.follow(expanded, 0, false);
    morph.follow(hidden, 1, true);
    EXPECT_EQ(morph.requested(), hidden);
    const IslandFrame fading = morph.at(1.19);
    EXPECT_EQ(fading.width, expanded.width);
    EXPECT_EQ(fading.height, expanded.height);
    EXPECT_NEAR(fading.opacity, 1 - 0.910967, 1e-5);
    // Past its end it would swing below 0; an opacity doesn't.
    EXPECT_EQ(morph.at(1 + peak).opacity, 0);
    EXPECT_EQ(morph.at(3).opacity, 0);

    morph.follow(compact, 3, true);
    const IslandFrame coming = morph.at(3);
    EXPECT_EQ(coming.width, compact.width);
    EXPECT_EQ(coming.height, compact.height);
    EXPECT_EQ(coming.opacity, 0);
    EXPECT_NEAR(morph.at(3.19).opacity, 0.910967, 1e-5);
    EXPECT_EQ(morph.at(3.19).width, compact.width);
    EXPECT_EQ(morph.at(4), compact);
}

TEST(IslandMorphTest, WithoutMotionEveryChangeIsAtOnce) {
    IslandMorph morph;
    morph.follow(compact, 0, false);
    EXPECT_TRUE(morph.settledAt(0));
    EXPECT_EQ(morph.at(0), compact);
    morph.follow(expanded, 0.1, false);
    EXPECT_TRUE(morph.settledAt(0.1));
    EXPECT_EQ(morph.at(0.1), expanded);
}

TEST(ContentFadeTest, ANewContentComesInAndTheOldOneGoesOut) {
    struct Row {
        const char* when;
        double t;
        ContentLook entering;
        ContentLook leaving;
    };
    const ContentFade in(0, 1, 2);
    const ContentFade out(1, 0, 2);
    EXPECT_FALSE(in.leaving());
    EXPECT_TRUE(out.leaving());
    // Opacity stays within 0 … 1 while the scale follows the spring's
    // overshoot, a hair past its ends.
    for (const Row& row : {
             Row{"start", 2, {0, 0.97}, {1, 1}},
             Row{"middle", 2.19, {0.910967, 0.97 + 0.03 * 0.910967}, {1 - 0.910967, 1 - 0.03 * 0.910967}},
             Row{"peak", 2 + peak, {1, 0.97 + 0.03 * 1.011100}, {0, 1 - 0.03 * 1.011100}},
             Row{"settled", 2.5, {1, 1}, {0, 0.97}},
         }) {
        EXPECT_NEAR(in.lookAt(row.t).opacity, row.entering.opacity, 1e-5) << row.when;
        EXPECT_NEAR(in.lookAt(row.t).scale, row.entering.scale, 1e-5) << row.when;
        EXPECT_NEAR(out.lookAt(row.t).opacity, row.leaving.opacity, 1e-5) << row.when;
        EXPECT_NEAR(out.lookAt(row.t).scale, row.leaving.scale, 1e-5) << row.when;
    }
    EXPECT_FALSE(in.settledAt(2.4995));
    EXPECT_TRUE(in.settledAt(2.4996));
    EXPECT_TRUE(out.settledAt(2.4996));
    // A content that was still coming in leaves from where it stood.
    const ContentFade halfway(in.presenceAt(2.1), 0, 2.1);
    EXPECT_NEAR(halfway.lookAt(2.1).opacity, in.lookAt(2.1).opacity, 1e-12);
    // Without motion a content is simply there.
    EXPECT_EQ(ContentFade().lookAt(0), (ContentLook{1, 1}));
    EXPECT_TRUE(ContentFade().settledAt(0));
}

TEST(IslandShakeTest, EachBlockedSiteShakesTheIslandOnce) {
    IslandShake shake;
    EXPECT_TRUE(shake.settledAt(0));
    EXPECT_EQ(shake.offsetAt(0), 0);
    shake.add(1);
    struct Row {
        const char* when;
        double t;
        double times;
        double offset;
    };
    // Eased in and out, the count passes its half at the middle, where the
    // island stands 2.5 points to the left.
    for (const Row& row : {Row{"start", 1, 0, 0}, Row{"middle", 1.225, 0.5, -2.5}, Row{"end", 1.45, 1, 0},
                           Row{"after", 5, 1, 0}}) {
        EXPECT_NEAR(shake.timesAt(row.t), row.times, 1e-6) << row.when;
        EXPECT_NEAR(shake.offsetAt(row.t), row.offset, 1e-5) << row.when;
    }
    // It swings both ways, never more than 5 points.
    double left = 0;
    double right = 0;
    for (double t = 1; t <= 1.45; t += 0.001) {
        left = std::min(left, shake.offsetAt(t));
        right = std::max(right, shake.offsetAt(t));
    }
    EXPECT_LT(left, -2.5);
    EXPECT_GT(right, 1);
    EXPECT_LE(std::max(-left, right), 5);
    EXPECT_FALSE(shake.settledAt(1.449));
    EXPECT_TRUE(shake.settledAt(1.45));

    // A second blocked site halfway through another shake carries on from
    // there to one more.
    shake.add(10);
    shake.add(10.225);
    EXPECT_NEAR(shake.timesAt(10.225), 1.5, 1e-6);
    EXPECT_NEAR(shake.timesAt(10.7), 3, 1e-9);
    EXPECT_EQ(shake.offsetAt(10.7), 0);
}

} // namespace
} // namespace halvenmoor
