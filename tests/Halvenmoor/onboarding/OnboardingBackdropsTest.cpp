/*
 * Pins down the drawn grounds behind the onboarding: the number sequence, the scenery laid out
 * from it, the painted sky and the moving ember. Expected values build on each other: the draws
 * checked for seed 7 are used again to work out the first cloud, so a change to the generator also
 * moves the scenery. The ember test switches the shared animation setting and leaves it on.
 */
#include <cmath>

#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingEmber.h"
#include "Halvenmoor/onboarding/OnboardingSky.h"
#include "Halvenmoor/onboarding/SkyScenery.h"

namespace halvenmoor {
namespace {

TEST(SkyRandom, StepsTheSequenceAndDrawsSixDecimals) {
    SkyRandom random(7);
    EXPECT_DOUBLE_EQ(random.next(), 0.165278);
    EXPECT_DOUBLE_EQ(random.next(), 0.263231);
    EXPECT_DOUBLE_EQ(random.next(), 0.856753);
    // State and draw are checked separately, because a draw isn't simply the state over 2⁶⁴: the
    // second state here would give about 0.325, not 0.555963.
    SkyRandom ground(3);
    ground.next();
    EXPECT_EQ(ground.state(), 2088359638719790806u); // 3 × a + c, modulo 2⁶⁴
    EXPECT_DOUBLE_EQ(ground.next(), 0.555963);
    EXPECT_EQ(ground.state(), 5991960103029929709u);
    // Every draw lies in [0, 1).
    SkyRandom many(99);
    for (int i = 0; i < 10000; ++i) {
        const double draw = many.next();
        ASSERT_GE(draw, 0);
        ASSERT_LT(draw, 1);
    }
}

TEST(SkyScenery, TheFirstCloudComesFromTheFirstFiveDraws) {
    // The first three draws are those of seed 7 above. At 900 × 600 they put the centre near
    // (148.8, 137.4) and make the cloud about 213.4 wide; the fourth makes it about 120.7 high.
    const SkyScenery sky = SkyScenery::make({900, 600});
    const auto& cloud = sky.clouds.front();
    EXPECT_NEAR(cloud.centre.x(), 0.165278 * 900, 1e-9);
    EXPECT_NEAR(cloud.centre.y(), (0.3 + (0.263231 - 0.5) * 0.3) * 600, 1e-9);
    const double width = (0.1 + 0.16 * 0.856753) * 900;
    EXPECT_NEAR(cloud.size.width(), width, 1e-9);
    EXPECT_NEAR(cloud.size.height(), width * (0.35 + 0.3 * 0.718673), 1e-9);
    // rgb() leaves the alpha out, so the tint is compared alone and the opacity, about 0.366, gets
    // its own check with room for QColor's rounding.
    EXPECT_EQ(cloud.colour.rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(cloud.colour.alphaF(), 0.35 + 0.35 * 0.045545, 1e-3);
}

// The same size, the same sky; another size keeps the sequences: positions
// follow the size while streaks and blades stay in points.
TEST(SkyScenery, IsTheSameEveryTimeAndFollowsItsSize) {
    const SkyScenery a = SkyScenery::make({900, 600});
    const SkyScenery b = SkyScenery::make({900, 600});
    ASSERT_EQ(a.clouds.size(), 34u);
    ASSERT_EQ(a.streaks.size(), 900u);
    ASSERT_EQ(a.blades.size(), 1440u);
    for (std::size_t i = 0; i < a.blades.size(); ++i) {
        ASSERT_EQ(a.blades[i].tip, b.blades[i].tip);
    }
    const SkyScenery wide = SkyScenery::make({1800, 600});
    EXPECT_EQ(wide.blades.size(), 2880u);
    EXPECT_NEAR(wide.clouds[5].centre.x(), 2 * a.clouds[5].centre.x(), 1e-9);
    EXPECT_EQ(wide.clouds[5].centre.y(), a.clouds[5].centre.y());
    const QPointF step = a.streaks[3].to - a.streaks[3].from;
    const QPointF wideStep = wide.streaks[3].to - wide.streaks[3].from;
    EXPECT_EQ(step, wideStep);
    EXPECT_EQ(wide.streaks[3].width, a.streaks[3].width);

    // The first 14 clouds are white and high; the ones below the middle are warm.
    for (std::size_t i = 0; i < a.clouds.size(); ++i) {
        const auto& cloud = a.clouds[i];
        if (i < 14) {
            EXPECT_LT(cloud.centre.y(), 300) << i;
        }
        const bool warm = cloud.colour.rgb() == QColor(255, 233, 210).rgb();
        EXPECT_EQ(warm, cloud.centre.y() > 300) << i;
    }
    // Blades stand on the band along the bottom.
    for (const auto& blade : a.blades) {
        // At a height of 600 the band runs from 552 to 600; y grows downwards, so a tip above its
        // base has the smaller y.
        ASSERT_GE(blade.base.y(), 0.92 * 600);
        ASSERT_LE(blade.base.y(), 600);
        ASSERT_LT(blade.tip.y(), blade.base.y());
    }
}

TEST(SkyScenery, ANarrowSkyStillHas400Blades) {
    EXPECT_EQ(SkyScenery::make({240, 520}).blades.size(), 400u);
    EXPECT_EQ(SkyScenery::make({250, 520}).blades.size(), 400u);
    // Blades number 1.6 per point of width, rounded down, but at least 400: 240 gives 384 and is
    // raised, 250 gives exactly 400, 251 gives 401.6 and so 401.
    EXPECT_EQ(SkyScenery::make({251, 520}).blades.size(), 401u);
}

TEST(OnboardingSky, PaintsTheSamePictureForTheSameSize) {
    const QImage a = OnboardingSky::paint({300, 200});
    const QImage b = OnboardingSky::paint({300, 200});
    EXPECT_EQ(a, b);
    // Blue above, warm below.
    const QColor top = a.pixelColor(150, 2);
    const QColor bottom = a.pixelColor(150, 197);
    EXPECT_GT(top.blue(), top.red());
    EXPECT_GT(bottom.red(), bottom.blue());
    EXPECT_EQ(OnboardingSky::ink(), QColor(0x3B, 0x2A, 0x22));
    EXPECT_EQ(OnboardingSky::inkSoft(), QColor(0x4A, 0x3A, 0x32));
}

// An ember without strength is the plain ground; a new place glides there.
TEST(OnboardingEmber, GlidesToEachStepsGlow) {
    setAnimationsEnabled(true);
    OnboardingEmber ember(0.2, 0.5, 0);
    ember.resize(400, 300);
    ember.show();
    const QImage plain = ember.grab().toImage();
    EXPECT_EQ(plain.pixelColor(200, 150).rgb(), color(PaletteColor::canvas).rgb());

    ember.setGlow({0.8, 0.5, 0.3});
    EXPECT_EQ(ember.glow(), (OnboardingEmber::Glow{0.8, 0.5, 0.3}));
    // Must be read before events run: glow() already gives the target, while shown() is still
    // travelling from 0.2.
    EXPECT_LT(ember.shown().x, 0.8); // on its way, not there yet
    // Waiting runs the event loop that moves the glide, and the picture below needs the glow at
    // rest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ember.shown() == ember.glow(); }, 10000));
    const QImage lit = ember.grab().toImage();
    // The glow's centre is at 0.8 × 400 = 320, 0.5 × 300 = 150; x = 20 lies far out on the same
    // row.
    EXPECT_GT(lit.pixelColor(320, 150).red(), lit.pixelColor(20, 150).red());

    setAnimationsEnabled(false);
    ember.setGlow({0.1, 0.1, 0.1});
    EXPECT_EQ(ember.shown(), ember.glow()); // at once, without motion
    setAnimationsEnabled(true);
}

} // namespace
} // namespace halvenmoor
