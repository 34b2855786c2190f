#include "Halvenmoor/onboarding/LaptopProjection.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

void expectNear(QPointF actual, QPointF expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

TEST(LaptopProjection, DerivesItsSizesFromTheDisplayWidth) {
    const LaptopProjection p(740, 11);
    EXPECT_DOUBLE_EQ(p.displayHeight(), 462.5);
    EXPECT_DOUBLE_EQ(p.lidWidth(), 762);
    EXPECT_DOUBLE_EQ(p.lidHeight(), 484.5);
    EXPECT_DOUBLE_EQ(p.baseDepth(), 370);
    EXPECT_DOUBLE_EQ(p.viewingDistance(), 1628);
    expectNear(p.hinge(), {381, 484.5});
}

// Open and pushed in (lid 0, elevation 4), the display lies flat and exactly
// W × H in the middle of the frame, where the screen's content goes.
TEST(LaptopProjection, TheOpenDisplayFallsOnTheScreensRectangle) {
    const LaptopProjection p(740, 11);
    const QRectF display(-370, -11 - 462.5, 740, 462.5);
    const QRectF projected = p.tiltedRoundedRect(display, 8, 0, -0.0).boundingRect();
    EXPECT_NEAR(projected.left(), p.uprightDisplay().left(), 1e-9);
    EXPECT_NEAR(projected.top(), p.uprightDisplay().top(), 1e-9);
    EXPECT_NEAR(projected.width(), 740, 1e-9);
    EXPECT_NEAR(projected.height(), 462.5, 1e-9);
    EXPECT_EQ(p.uprightDisplay(), QRectF(11, 11, 740, 462.5));
}

TEST(LaptopProjection, TurnsPlanesAboutTheHingeInPerspective) {
    const LaptopProjection p(400, 11); // f = 880
    // The hinge line itself never moves.
    expectNear(p.project({50, 0}, 0, 78), p.hinge() + QPointF(50, 0));
    // A closed lid (102 degrees) folds its top down towards the viewer, and
    // nearer points are drawn larger.
    const QPointF top = p.project({100, -200}, 0, -102);
    const double theta = -102 * std::numbers::pi / 180;
    const double distance = -200 * std::sin(theta);
    const double s = 1 / (1 - distance / 880);
    expectNear(top, p.hinge() + QPointF(s * 100, s * (-200 * std::cos(theta))));
    EXPECT_GT(top.y(), p.hinge().y());
    EXPECT_GT(s, 1);
    // Depth beyond the viewing distance is held at a factor of 5, not flipped.
    EXPECT_DOUBLE_EQ(p.perspectiveFactor(880), 5);
    EXPECT_DOUBLE_EQ(p.perspectiveFactor(5000), 5);
    EXPECT_DOUBLE_EQ(p.perspectiveFactor(0), 1);
    EXPECT_DOUBLE_EQ(p.perspectiveFactor(-880), 0.5);
}

TEST(LaptopProjection, OutlinesRoundedRectanglesWithFourArcs) {
    const LaptopProjection p(400, 11);
    const QPolygonF outline = p.tiltedRoundedRect({-100, -50, 200, 40}, 10, 0, 0);
    ASSERT_EQ(outline.size(), 44);
    const QPointF h = p.hinge();
    // Clockwise from the top of the top right corner, each arc ending where
    // its straight side begins.
    expectNear(outline[0], h + QPointF(90, -50));
    expectNear(outline[10], h + QPointF(100, -40));
    expectNear(outline[11], h + QPointF(100, -20));
    expectNear(outline[21], h + QPointF(90, -10));
    expectNear(outline[22], h + QPointF(-90, -10));
    expectNear(outline[33], h + QPointF(-100, -40));
    expectNear(outline[43], h + QPointF(-90, -50));
}

// What the lid shows as it swings: the back from 90 degrees, the keys
// below 92 (so both between), the screen's content only once open.
TEST(LaptopProjection, WhatTheLidShows) {
    struct Case {
        double lid;
        bool back;
        bool keys;
        bool screen;
    };
    const Case cases[] = {{102, true, false, false}, {92, true, false, false},   {91, true, true, false},
                          {90, true, true, false},   {89.9, false, true, false}, {0.5, false, true, false},
                          {0.49, false, true, true}, {0, false, true, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(LaptopProjection::showsLidBack(c.lid), c.back) << c.lid;
        EXPECT_EQ(LaptopProjection::showsKeyboard(c.lid), c.keys) << c.lid;
        EXPECT_EQ(LaptopProjection::showsScreen(c.lid), c.screen) << c.lid;
    }
}

} // namespace
} // namespace halvenmoor
