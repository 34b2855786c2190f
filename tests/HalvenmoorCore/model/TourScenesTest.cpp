// The guided tour's scenes as tables of their values at the moments their
// stories turn on: the countdowns, the lock's switch, the week grid's column
// order, the clock at the loop's end and the week's bars.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "HalvenmoorCore/model/TourBlockScene.h"
#include "HalvenmoorCore/model/TourBrowserScene.h"
#include "HalvenmoorCore/model/TourHomeScene.h"
#include "HalvenmoorCore/model/TourLockScene.h"
#include "HalvenmoorCore/model/TourMotion.h"
#include "HalvenmoorCore/model/TourScheduleScene.h"
#include "HalvenmoorCore/model/TourSessionScene.h"
#include "HalvenmoorCore/model/TourStatsScene.h"

namespace halvenmoor {
namespace {

// Passed as a time below, to show that the scenes give a bounded result even for a moment that no
// clock reaches.
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(TourMotionTest, TheFadeEnvelopeOfALoop) {
    struct Case {
        double t;
        double period;
        double opacity;
    };
    // The opacity rises over the first 0.3 s and falls over the last 0.4 s of a period, and is 0
    // outside it. At 0.25 s of a 0.5 s period the rise stands at 0.25 / 0.3 = 0.833 and the fall
    // at 0.25 / 0.4 = 0.625, so the result is 0.625.
    const std::vector<Case> cases{
        {0, 7, 0},
        {0.15, 7, 0.5},
        {0.3, 7, 1},
        {3, 7, 1},
        {6.6, 7, 1},
        {6.8, 7, 0.5},
        {7, 7, 0},
        {8, 7, 0},
        {-1, 7, 0},
        {0, 0.5, 0},
        // Shorter than 0.7 s the ramps overlap and the lower one wins.
        {0.25, 0.5, 0.625},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(tourFade(c.t, c.period), c.opacity, 1e-9) << c.t << " of " << c.period;
    }
}

TEST(TourMotionTest, SceneTimeLoopsAndNeverGoesBackBeforeTheStart) {
    struct Case {
        double elapsed;
        double t;
    };
    // The time wraps at the period, so 7 gives 0 and 7.25 gives 0.25. A negative time isn't
    // wrapped: -3 gives 0, where a modulo corrected for sign would give 4 and start the scene in
    // the middle. NaN gives 0 too.
    const std::vector<Case> cases{{0, 0},  {6.5, 6.5}, {7, 0},         {7.25, 0.25},
                                  {70, 0}, {-3, 0},    {-infinity, 0}, {std::nan(""), 0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(tourSceneTime(c.elapsed, 7), c.t, 1e-9) << c.elapsed;
    }
    // No exact value is asked for at infinity, only that the result lies within the loop. A plain
    // std::fmod would give NaN there, and both comparisons would fail.
    const double far = tourSceneTime(infinity, 7);
    EXPECT_GE(far, 0);
    EXPECT_LT(far, 7);
}

TEST(TourMotionTest, TypingFollowsTheTwelveDelays) {
    EXPECT_DOUBLE_EQ(typingEnd(std::string_view(""), 2), 2);
    // The twelve delays add up to 1.30 s. The thirteenth character takes the first delay of 0.09 s
    // again, so the pattern repeats and a text may be of any length.
    EXPECT_NEAR(typingEnd(std::string_view("abcdefghijkl"), 0), 1.30, 1e-9);
    EXPECT_NEAR(typingEnd(std::string_view("abcdefghijklm"), 0), 1.39, 1e-9);
    // One character as a reader sees it: e and its combining accent.
    EXPECT_NEAR(typingEnd(std::string_view("e\u0301"), 0), 0.09, 1e-9);

    struct Case {
        double t;
        const char* typed;
    };
    // Typing starts at 0.5 and the first delay is 0.09 s, so the "i" appears at 0.59: nothing at
    // 0.58, one letter at 0.6. All 13 characters are there at 0.5 + 1.39 = 1.89. Past the end the
    // text stays whole, and before the start it is empty.
    const std::vector<Case> cases{{0.5, ""},
                                  {0.58, ""},
                                  {0.6, "i"},
                                  {0.72, "in"},
                                  {1.0, "inst"},
                                  {1.75, "instagram.c"},
                                  {1.9, "instagram.com"},
                                  {infinity, "instagram.com"},
                                  {-infinity, ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(typedPrefix("instagram.com", c.t, 0.5), c.typed) << c.t;
    }
}

TEST(TourMotionTest, ThePointerEasesToItsTargetAndMirrorsRightToLeft) {
    const TourOffset from{60, 60};
    const TourOffset at{8, 4};
    struct Case {
        TourPointer pointer;
        bool rightToLeft;
        TourOffset tip;
        bool ring;
        double ringSide;
        double ringOpacity;
    };
    // The pointer's three numbers are its visibility, its travel and its click. Travel is held
    // between 0 and 1, so -1 stays at the start and 2 at the target; halfway x is 60 - 26 = 34.
    // The ring shows only when the click is above 0. Its side is 12 + 18 times the click, which
    // gives 21 at 0.5, and its opacity is 0.4 times what is left of the click, which gives 0.2.
    // Right to left, x changes sign and y doesn't.
    const std::vector<Case> cases{
        {{1, -1, 0}, false, {60, 60}, false, 0, 0},     {{1, 0.5, 0}, false, {34, 32}, false, 0, 0},
        {{1, 2, 0}, false, {8, 4}, false, 0, 0},        {{1, 1, 0.5}, false, {8, 4}, true, 21, 0.2},
        {{1, 1, 1}, false, {8, 4}, true, 30, 0},        {{1, 0, 0}, true, {-60, 60}, false, 0, 0},
        {{1, 1, 0.25}, true, {-8, 4}, true, 16.5, 0.3},
    };
    for (const Case& c : cases) {
        const auto placed = placePointer(c.pointer, from, at, c.rightToLeft);
        EXPECT_NEAR(placed.tip.x, c.tip.x, 1e-9);
        EXPECT_NEAR(placed.tip.y, c.tip.y, 1e-9);
        EXPECT_EQ(placed.ring, c.ring);
        // The ring's measures are compared only while it is shown. Without one the table's zeros
        // just fill the space.
        if (c.ring) {
            EXPECT_NEAR(placed.ringSide, c.ringSide, 1e-9);
            EXPECT_NEAR(placed.ringOpacity, c.ringOpacity, 1e-9);
            EXPECT_NEAR(placed.ringCentre.x, c.rightToLeft ? -8 : 8, 1e-9);
        }
    }
    // A quarter of the way in time is less than a quarter of the way: it starts slowly.
    EXPECT_NEAR(placePointer({1, 0.25, 0}, {0, 0}, {100, 0}, false).tip.x, 15.625, 1e-9);
}

TEST(TourMotionTest, TheSwitchKnobRestsAtTheLeadingEndWhenOff) {
    // The offset is measured from the middle of the switch, so half on is 0 in both directions.
    // Right to left the signs swap, which puts the off position on the right.
    EXPECT_NEAR(switchKnobOffset(0, 20, false), -7.5, 1e-9);
    EXPECT_NEAR(switchKnobOffset(1, 20, false), 7.5, 1e-9);
    EXPECT_NEAR(switchKnobOffset(0.5, 20, false), 0, 1e-9);
    EXPECT_NEAR(switchKnobOffset(0, 20, true), 7.5, 1e-9);
    EXPECT_NEAR(switchKnobOffset(1, 20, true), -7.5, 1e-9);
}

TEST(TourHomeSceneTest, StatusTurnsToFocusAndTheBlocksRiseIn) {
    struct Case {
        double t;
        double focus;
        double swell;
        double noSocial;
        double deepWork;
        double opacity;
    };
    // The rows rise quickly and then settle: the value is 1 minus the cube of the time left. With
    // 0.6 of the time left that is 1 - 0.216 = 0.784, and with half left it is 0.875. The focus
    // change and the swell run at different speeds: at 1.7 s the focus is two thirds done while
    // the swell is at its peak of 1.08, half of its way through. At 5.8 s the loop is already
    // fading out.
    const std::vector<Case> cases{
        {0, 0, 1, 0, 0, 0},
        {1.2, 0, 1, 0.784, 0, 1},
        {1.65, 0.5, 1.0 + 0.08 * std::sin(std::numbers::pi * 0.375), 1, 0, 1},
        {1.7, 2.0 / 3, 1.08, 1, 0, 1},
        {2.65, 1, 1, 1, 0.875, 1},
        {TourHomeScene::still, 1, 1, 1, 1, 1},
        {5.8, 1, 1, 1, 1, 0.5},
    };
    for (const Case& c : cases) {
        const auto frame = TourHomeScene::at(c.t);
        EXPECT_NEAR(frame.focus, c.focus, 1e-9) << c.t;
        EXPECT_NEAR(frame.swell, c.swell, 1e-9) << c.t;
        EXPECT_NEAR(frame.noSocial, c.noSocial, 1e-9) << c.t;
        EXPECT_NEAR(frame.deepWork, c.deepWork, 1e-9) << c.t;
        EXPECT_NEAR(frame.opacity, c.opacity, 1e-9) << c.t;
    }
}

TEST(TourBrowserSceneTest, TheWarningCountsDownButNeverBelowOne) {
    const TourBrowserScene scene;
    struct Case {
        double t;
        std::int64_t seconds;
    };
    // Off the exact boundaries, where the sums of tenths fall either side.
    const std::vector<Case> cases{{0, 10},   {3.2, 10}, {4.05, 10}, {4.15, 9}, {TourBrowserScene::still, 9},
                                  {4.75, 8}, {5.35, 7}, {5.95, 6},  {6.55, 5}, {6.99, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(scene.at(c.t).secondsLeft, c.seconds) << c.t;
    }
    TourBrowserScene early;
    // Moving the start of the countdown 100 s back would take the count far below zero by 6.9 s,
    // so this reaches the lower bound that the normal loop never gets to, as that ends at 5.
    early.closing = -100;
    EXPECT_EQ(early.at(6.9).secondsLeft, 1);
    // An infinite time must be bounded before it becomes an integer, since converting an infinite
    // double to one is undefined.
    EXPECT_EQ(scene.at(infinity).secondsLeft, 1);
}

TEST(TourBrowserSceneTest, ChromeAsksThenConnectsOnceThePointerHasGone) {
    const TourBrowserScene scene;
    struct Case {
        double t;
        bool asking;
        bool connected;
        double visible;
        double travel;
        double click;
    };
    // The order of events matters here. The pointer arrives before the click, the question is open
    // throughout the click, and at 2.29 the pointer has faded while the connection is still to
    // come. The question stays set after connecting, so the still frame has both flags.
    const std::vector<Case> cases{
        {0.2, false, false, 0, 0, 0},
        {0.4, false, false, 0.5, 0, 0},
        {0.9, false, false, 1, 0.5, 0},
        {1.4, true, false, 1, 1, 0},
        {1.575, true, false, 1, 1, 0.5},
        {2.29, true, false, 0, 1, 0},
        {TourBrowserScene::still, true, true, 0, 1, 0},
    };
    for (const Case& c : cases) {
        const auto frame = scene.at(c.t);
        EXPECT_EQ(frame.asking, c.asking) << c.t;
        EXPECT_EQ(frame.connected, c.connected) << c.t;
        EXPECT_NEAR(frame.pointer.visible, c.visible, 1e-9) << c.t;
        EXPECT_NEAR(frame.pointer.travel, c.travel, 1e-9) << c.t;
        EXPECT_NEAR(frame.pointer.click, c.click, 1e-9) << c.t;
    }
    // The button dips and dims under the press. The dot then swells to one and a half times its
    // size, and at 3.0 it is fully there while the warning hasn't begun to show.
    EXPECT_NEAR(scene.at(1.5).buttonScale, 0.94, 1e-9);
    EXPECT_DOUBLE_EQ(scene.at(1.5).buttonOpacity, 0.7);
    EXPECT_NEAR(scene.at(2.425).chromeDotScale, 1.5, 1e-9);
    EXPECT_DOUBLE_EQ(scene.at(3.0).chromeDot, 1);
    EXPECT_DOUBLE_EQ(scene.at(3.0).warning, 0);
    EXPECT_DOUBLE_EQ(scene.at(TourBrowserScene::still).warning, 1);
}

TEST(TourBlockSceneTest, TheTimesFollowTheTypedHost) {
    const TourBrowser browser = TourBlockScene::browser();
    // The block comes 0.75 s after Enter and the still frame 0.9 s after the block, so the three
    // times move together.
    EXPECT_NEAR(browser.enter, 2.14, 1e-9);
    EXPECT_NEAR(browser.blocked, 2.89, 1e-9);
    EXPECT_NEAR(TourBlockScene::still(), 3.79, 1e-9);
}

TEST(TourBlockSceneTest, TheBrowserTypesLoadsAndIsBlocked) {
    const TourBrowser browser = TourBlockScene::browser();
    struct Case {
        double t;
        const char* typed;
        double caret;
        bool outline;
        bool entered;
        bool loading;
        bool blockPage;
    };
    // The rows sit on either side of the times pinned above. The outline lasts while the host is
    // being typed and goes at Enter, 2.14. Loading fills the gap from there to 2.89, when the
    // block page takes over; the two are never both set. The caret blinks between 0 and 1 during
    // typing and stays at 0 after Enter.
    const std::vector<Case> cases{
        {0.1, "", 0, false, false, false, false},
        {0.3, "", 1, false, false, false, false},
        {0.6, "i", 0, true, false, false, false},
        {1.1, "insta", 1, true, false, false, false},
        {2.13, "instagram.com", 1, true, false, false, false},
        {2.2, "instagram.com", 0, false, true, true, false},
        {2.9, "instagram.com", 0, false, true, false, true},
        {3.79, "instagram.com", 0, false, true, false, true},
    };
    for (const Case& c : cases) {
        const auto frame = browser.at(c.t);
        EXPECT_EQ(frame.typed, c.typed) << c.t;
        EXPECT_DOUBLE_EQ(frame.caret, c.caret) << c.t;
        EXPECT_EQ(frame.outline, c.outline) << c.t;
        EXPECT_EQ(frame.entered, c.entered) << c.t;
        EXPECT_EQ(frame.loadingShown, c.loading) << c.t;
        EXPECT_EQ(frame.blockPage, c.blockPage) << c.t;
    }
    // Fully there 0.15 s after the block, still settling until 0.45 s.
    const auto opaque = browser.at(browser.blocked + 0.15);
    EXPECT_NEAR(opaque.pageOpacity, 1, 1e-9);
    // A negative shift means that the page still hangs above its place although it is already
    // opaque.
    EXPECT_LT(opaque.pageShift, -1);
    const auto settled = browser.at(TourBlockScene::still());
    EXPECT_NEAR(settled.pageShift, 0, 1e-9);
    EXPECT_NEAR(settled.logoScale, 1, 1e-9);
    EXPECT_DOUBLE_EQ(settled.feed, 0);
    // The feed begins to appear while the page loads, but is back at 0 in the still frame, so
    // nothing of it is left with the block page.
    EXPECT_NEAR(browser.at(2.4).feed, 0.4, 1e-9);
}

TEST(TourBlockSceneTest, TheBrowserGivesWayToTheApp) {
    // The two halves are optional values, and the hand-over is tested through their presence. At
    // 4.7 the browser is a third of the way out: opacity 2/3, and a scale down by a third of 0.04.
    // At 4.95 it is gone and the app stands at half opacity.
    const auto at47 = TourBlockScene::at(4.7);
    EXPECT_NEAR(at47.browserOpacity, 2.0 / 3, 1e-9);
    EXPECT_NEAR(at47.browserScale, 1 - 0.04 / 3, 1e-9);
    EXPECT_TRUE(at47.browser.has_value());
    EXPECT_FALSE(at47.app.has_value());
    const auto at495 = TourBlockScene::at(4.95);
    EXPECT_FALSE(at495.browser.has_value());
    EXPECT_NEAR(at495.appOpacity, 0.5, 1e-9);
    // The check on the opacity alone wouldn't show that there is an app to draw, so its presence
    // is required as well.
    ASSERT_TRUE(at495.app.has_value());
    EXPECT_NEAR(TourBlockScene::at(8.4).opacity, 0.5, 1e-9);
}

TEST(TourBlockSceneTest, TheAppOpensAndIsClosedAtOnce) {
    const TourAppClose app;
    struct Case {
        double u;
        double scale;
        double opacity;
        bool running;
        double notice;
    };
    // The window leaves over 0.3 s from 1.95. At 2.1 it is halfway, with opacity 0.5 and a scale
    // of 1 - 0.08 / 2 = 0.96; at 2.2 it has done 0.25 of the 0.3 s. The app counts as running for
    // the first part of this and not at 2.2. The notice follows a curve that runs past its end and
    // comes back: a quarter of the way in, the time left is 0.75, whose cube and square stand in
    // the formula.
    const std::vector<Case> cases{
        {0.2, 0.3, 0, false, 0},
        {1.0, 0.3, 0, true, 0},
        {1.5, 1, 1, true, 0},
        {1.9, 1, 1, true, 0},
        {2.1, 0.96, 0.5, true, 0},
        {2.2, 1 - 0.08 * 0.25 / 0.3, 1 - 0.25 / 0.3, false,
         1.0 + 2.70158 * std::pow(-0.75, 3) + 1.70158 * 0.5625},
        {2.5, 0.92, 0, false, 1},
        {3.0, 0.92, 0, false, 1},
    };
    for (const Case& c : cases) {
        const auto frame = app.at(c.u);
        EXPECT_NEAR(frame.windowScale, c.scale, 1e-9) << c.u;
        EXPECT_NEAR(frame.windowOpacity, c.opacity, 1e-9) << c.u;
        EXPECT_EQ(frame.running, c.running) << c.u;
        // The curve can rise above 1 before it settles. That suits a movement, but an opacity has
        // to be capped.
        EXPECT_NEAR(frame.noticeOpacity, std::min(c.notice, 1.0), 1e-9) << c.u;
    }
    // The notice waits 0.15 s after the close and takes 0.4 s to arrive, so its shift is back at 0
    // after 0.55 s.
    EXPECT_NEAR(app.at(app.close + 0.15).noticeOpacity, 0, 1e-9);
    EXPECT_NEAR(app.at(app.close + 0.55).noticeShift, 0, 1e-9);
    // Two hops, the second lower, and a tile at rest outside them.
    EXPECT_NEAR(app.at(app.bounce + 0.1875).iconRise, 12 * (1 - 0.3 * 0.25), 1e-9);
    // The hops lose height as time passes: by up to 0.3 of the 12 points over both. The first
    // peak, a quarter of the way through, reaches 11.1 points, and the second, at three quarters,
    // 9.3.
    EXPECT_NEAR(app.at(app.bounce + 0.5625).iconRise, 12 * (1 - 0.3 * 0.75), 1e-9);
    EXPECT_DOUBLE_EQ(app.at(app.open).iconRise, 0);
    EXPECT_DOUBLE_EQ(app.at(0.3).iconRise, 0);
}

TEST(TourLockSceneTest, TheLockSnapsInAndTheSwitchRefusesToTurnOff) {
    const TourLockScene scene;
    struct Case {
        double t;
        bool locked;
        double badgeOpacity;
        double visible;
        double chip;
    };
    // The lock closes at 1.0 exactly, as the row at 0.99 shows. The badge then fades and is gone
    // by 2.0, when the pointer is fully visible. The pointer comes in and goes out through half
    // visibility at 1.6 and 3.65, and the chip is seen only after it has left.
    const std::vector<Case> cases{
        {0.3, false, 0, 0, 0}, {0.99, false, 1, 0, 0},
        {1.0, true, 1, 0, 0},  {1.6, true, 2.0 / 7, 0.5, 0},
        {2.0, true, 0, 1, 0},  {3.65, true, 0, 0.5, 0},
        {3.85, true, 0, 0, 0}, {TourLockScene::still, true, 0, 0, 1},
        {6.8, true, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const auto frame = scene.at(c.t);
        EXPECT_EQ(frame.locked, c.locked) << c.t;
        EXPECT_NEAR(frame.badgeOpacity, c.badgeOpacity, 1e-9) << c.t;
        EXPECT_NEAR(frame.pointer.visible, c.visible, 1e-9) << c.t;
        EXPECT_NEAR(frame.chipOpacity, c.chip, 1e-9) << c.t;
    }
    // Before the drop the badge waits, unseen, 50 points up; it rests 4 points up.
    EXPECT_DOUBLE_EQ(scene.at(0.5).badgeShift, -50);
    EXPECT_NEAR(scene.at(1.2).badgeShift, -4, 1e-9);
    EXPECT_NEAR(scene.at(1.125).badgeScale, 1.18, 1e-9);
    EXPECT_NEAR(scene.at(2.0).badgeScale, 0.7, 1e-9);
    // Through the press the switch dips a third of the way, never to off.
    double lowest = 1;
    // The loop searches the whole press for the lowest point, so the test doesn't depend on when
    // that comes. Samples 1 ms apart can only miss it by a little and always on the high side,
    // hence the looser check against 0.68 and the tight one that nothing goes lower.
    for (double t = 2.4; t < 3.2; t += 0.001) {
        lowest = std::min(lowest, scene.at(t).switchOn);
    }
    EXPECT_NEAR(lowest, 0.68, 1e-4);
    EXPECT_GE(lowest, 0.68 - 1e-12);
    // The row shakes after the press and is at rest 0.55 s later.
    EXPECT_DOUBLE_EQ(scene.at(2.4).shake, 0);
    EXPECT_GT(std::abs(scene.at(2.53).shake), 3);
    EXPECT_DOUBLE_EQ(scene.at(3.1).shake, 0);
    // The still frame: no shake, switch fully on, chip at full size.
    const auto still = scene.at(TourLockScene::still);
    // The switch is fully on again at the end, exactly and not nearly, so the dip leaves nothing
    // behind.
    EXPECT_DOUBLE_EQ(still.switchOn, 1);
    EXPECT_NEAR(still.chipScale, 1, 1e-9);
}

TEST(TourScheduleSceneTest, TheColumnsFollowTheFirstWeekdayAndMondayFillsFirst) {
    const TourScheduleScene scene;
    struct Case {
        int firstWeekday;
        std::array<int, 7> columns;
    };
    // Weekdays are numbered from 1 for Sunday. The first weekday only turns the order of the
    // columns, so with 7 Saturday leads and Sunday follows.
    const std::vector<Case> cases{
        {1, {1, 2, 3, 4, 5, 6, 7}}, {2, {2, 3, 4, 5, 6, 7, 1}}, {7, {7, 1, 2, 3, 4, 5, 6}}};
    for (const Case& c : cases) {
        const auto early = scene.at(0.5, c.firstWeekday);
        EXPECT_EQ(early.columns, c.columns);
        // Row 2 is 9 o'clock.
        for (std::size_t column = 0; column < 7; ++column) {
            const int weekday = c.columns[column];
            // Each cell fills by its weekday and not by its column. At 0.5 s Monday alone has
            // begun, whether it stands in column 1, 0 or 2.
            EXPECT_EQ(early.cells[2][column].fill > 0, weekday == 2) << c.firstWeekday << " " << weekday;
            const auto fridayStarts = scene.at(1.29, c.firstWeekday);
            const auto fridayWaits = scene.at(1.27, c.firstWeekday);
            // Friday is the last of the five and starts between 1.27 and 1.29. At 1.27 Monday to
            // Thursday must all have begun, which shows that the days start one after another.
            if (weekday == 6) {
                EXPECT_GT(fridayStarts.cells[2][column].fill, 0);
                EXPECT_DOUBLE_EQ(fridayWaits.cells[2][column].fill, 0);
            } else if (weekday >= 2 && weekday <= 5) {
                EXPECT_GT(fridayWaits.cells[2][column].fill, 0);
            }
        }
    }
}

TEST(TourScheduleSceneTest, TheClockWalksToTheStartAndTheSessionBegins) {
    const TourScheduleScene scene;
    const std::size_t wednesday = 3; // with Sunday first
    struct Case {
        double t;
        std::optional<int> clockHour;
        std::size_t outlinedRow; // 5 for none
        bool active;
        double pill;
    };
    // The outline marks the row of the clock's hour on Wednesday: 7 is row 0, 8 is row 1 and 9 is
    // row 2. Once the session begins the outline goes while the hour stays at 9. Row 5 lies past
    // the last row, so it matches no cell and asks for no outline anywhere.
    const std::vector<Case> cases{
        {0.3, std::nullopt, 5, false, 0},
        {2.1, std::nullopt, 5, false, 0},
        {2.3, 7, 0, false, 0},
        {2.8, 8, 1, false, 0},
        {3.2, 9, 2, false, 0},
        {3.5, 9, 5, true, 0},
        {6.9, 9, 5, true, 1},
    };
    for (const Case& c : cases) {
        const auto frame = scene.at(c.t, 1);
        EXPECT_EQ(frame.clockHour, c.clockHour) << c.t;
        for (std::size_t row = 0; row < 5; ++row) {
            for (std::size_t column = 0; column < 7; ++column) {
                const bool outlined = column == wednesday && row == c.outlinedRow;
                // All 35 cells are checked, so a second outline in another row or column would
                // fail as well.
                EXPECT_EQ(frame.cells[row][column].outline, outlined ? 1.5 : 0) << c.t << " " << row;
            }
        }
        // The session covers the rows of 9 and 10 o'clock and both turn active together; the row
        // after them never does.
        EXPECT_EQ(frame.cells[2][wednesday].active, c.active) << c.t;
        EXPECT_EQ(frame.cells[3][wednesday].active, c.active) << c.t;
        EXPECT_FALSE(frame.cells[4][wednesday].active);
        EXPECT_NEAR(frame.pillOpacity, c.pill, 1e-9) << c.t;
    }
    const auto still = scene.at(TourScheduleScene::still, 2);
    int filled = 0;
    int active = 0;
    for (const auto& row : still.cells) {
        for (const auto& cell : row) {
            filled += cell.fill == 1 ? 1 : 0;
            active += cell.active ? 1 : 0;
            EXPECT_EQ(cell.outline, 0);
        }
    }
    // Ten filled cells are five days of two rows each, and the two active ones are Wednesday's.
    // The week starts on Monday here, which must not change the counts.
    EXPECT_EQ(filled, 10);
    EXPECT_EQ(active, 2);
    EXPECT_NEAR(still.pillScale, 1, 1e-9);
}

TEST(TourSessionSceneTest, FirmIsPickedAndTheRingCountsDown) {
    const TourSessionScene scene;
    struct Case {
        double t;
        bool firm;
        double remaining;
        double fraction;
        double visible;
    };
    // The figures fit a countdown that starts at 2.5 s and runs 70 times as fast as a real clock.
    // At 2.55 s, 0.05 x 70 = 3.5 seconds are gone and 1496.5 of the 1500 remain. Before that the
    // ring fills up while the time stands still: 0.875 at 2.25 is the point halfway through, with
    // half cubed still missing. After 2.5 s the fraction is just the remaining time over 1500.
    const std::vector<Case> cases{
        {0.1, false, 1500, 0, 0},
        {0.4, false, 1500, 0, 0.5},
        {1.4, true, 1500, 0, 1},
        {2.25, true, 1500, 0.875, 1},
        {2.55, true, 1496.5, 1496.5 / 1500, 0.5},
        {TourSessionScene::still, true, 1353, 1353.0 / 1500, 0},
    };
    for (const Case& c : cases) {
        const auto frame = scene.at(c.t);
        EXPECT_EQ(frame.firm, c.firm) << c.t;
        EXPECT_NEAR(frame.remaining, c.remaining, 1e-9) << c.t;
        EXPECT_NEAR(frame.fraction, c.fraction, 1e-9) << c.t;
        EXPECT_NEAR(frame.pointer.visible, c.visible, 1e-9) << c.t;
    }
    EXPECT_NEAR(scene.at(1.525).firmScale, 1.06, 1e-9);
    // In the loop's last frames the clock, rounded up, reads 19:46.
    EXPECT_EQ(std::ceil(scene.at(6.99).remaining), 1186);
}

TEST(TourStatsSceneTest, TheWeekCountsUpToItsSampleFigures) {
    const auto still = TourStatsScene::at(TourStatsScene::still);
    // The week's total is 22 hours and the bars agree with it at 9 points an hour: the first six
    // heights add up to 198, and 198 / 9 = 22. The tallest bar, 54 points or 6 hours, has full
    // opacity. The seventh isn't part of the sum: 6 points is the least height a bar can have.
    EXPECT_DOUBLE_EQ(still.weekShown, 79200);
    const std::array<double, 7> heights{22.5, 36, 27, 54, 45, 13.5, 6};
    const std::array<double, 7> opacity{0.28, 0.28, 0.28, 1, 0.28, 0.28, 0.1};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_NEAR(still.barHeights[i], heights[i], 1e-9) << i;
        EXPECT_DOUBLE_EQ(still.barOpacity[i], opacity[i]) << i;
    }
    EXPECT_EQ(still.streak, 12);
    EXPECT_EQ(still.kept, 5);

    struct Case {
        double t;
        std::int64_t streak;
        std::int64_t kept;
    };
    // The kept sessions are counted first and are complete by 1.7. The streak starts after 1.8 and
    // gains a day each 0.1 s, rounded down: at 2.05 that is 2.5 and shows 2, at 2.95 it is 11.5
    // and shows 11. It reaches 12 at 3.0.
    const std::vector<Case> cases{{0, 0, 0},    {0.75, 0, 0},  {0.85, 0, 1}, {1.7, 0, 5}, {1.8, 0, 5},
                                  {2.05, 2, 5}, {2.95, 11, 5}, {3.0, 12, 5}, {6.4, 12, 5}};
    for (const Case& c : cases) {
        const auto frame = TourStatsScene::at(c.t);
        EXPECT_EQ(frame.streak, c.streak) << c.t;
        EXPECT_EQ(frame.kept, c.kept) << c.t;
    }
    // This walks the whole loop for rules that hold in every frame. The steps of 0.013 s don't
    // land on 3 or 3.3, where rounding could decide the comparison below.
    for (double t = 0; t < TourStatsScene::period; t += 0.013) {
        const auto frame = TourStatsScene::at(t);
        // The total moves in steps of ten minutes, so the text made from it changes less often
        // than the bars do.
        EXPECT_DOUBLE_EQ(std::fmod(frame.weekShown, 600), 0) << t;
        for (const double height : frame.barHeights) {
            EXPECT_GE(height, 6);
        }
        // The streak's number pops only after the count is complete and for 0.3 s. At other times
        // its scale must be exactly 1, since the least drift would make two still frames differ.
        EXPECT_EQ(frame.streakScale != 1, t > 3 && t < 3.3) << t;
    }
    EXPECT_NEAR(TourStatsScene::at(3.15).streakScale, 1.12, 1e-9);
    EXPECT_DOUBLE_EQ(TourStatsScene::at(0.2).barHeights[3], 6);
}

// The frames of each scene are values: equal while the scene holds still
// between its moves, so that a still stretch of the loop isn't drawn again,
// and different while anything moves.
TEST(TourScenesTest, FramesAreEqualWhileASceneHoldsStillAndDifferWhileItMoves) {
    // The comparison runs while the table is built, so the loop over it only checks the stored
    // answers and names the stretch that failed.
    struct Case {
        const char* stretch;
        bool alike;    // the frames at its two times compare equal
        bool expected; // whether they should
    };
    // Frames are compared with their own operator==. For the stretches expected to be alike, each
    // field has to settle on the same value and not merely come close to it.
    const auto home = [](double a, double b) { return TourHomeScene::at(a) == TourHomeScene::at(b); };
    const auto block = [](double a, double b) { return TourBlockScene::at(a) == TourBlockScene::at(b); };
    const auto lock = [](double a, double b) { return TourLockScene{}.at(a) == TourLockScene{}.at(b); };
    const auto schedule = [](double a, double b) {
        return TourScheduleScene{}.at(a, 1) == TourScheduleScene{}.at(b, 1);
    };
    const auto browser = [](double a, double b) {
        return TourBrowserScene{}.at(a) == TourBrowserScene{}.at(b);
    };
    const auto session = [](double a, double b) {
        return TourSessionScene{}.at(a) == TourSessionScene{}.at(b);
    };
    const auto stats = [](double a, double b) { return TourStatsScene::at(a) == TourStatsScene::at(b); };
    // The pairs of times lie on the same side of each turning point tested above. The schedule,
    // for example, is alike at 2.25 and 2.6 while the clock stays on its first row, and differs by
    // 2.7 when it has moved down. A change to a scene's timing can therefore require new times
    // here too.
    const std::vector<Case> cases{
        {"home: both rows in, before the fade", home(3.0, 5.5), true},
        {"home: the first row rising", home(1.1, 1.2), false},
        {"home: faded in, nothing come yet", home(0.4, 0.9), true},
        {"block: the caret blinks while typing", block(0.6, 1.2), false},
        {"block: the page dropping in", block(3.1, 3.15), false},
        {"lock: the shake settled, before the site", lock(3.2, 3.4), true},
        {"lock: the row shaking", lock(2.6, 2.65), false},
        {"schedule: filled, the clock between rows", schedule(2.25, 2.6), true},
        {"schedule: the clock moves down a row", schedule(2.6, 2.7), false},
        {"browser: the countdown between seconds", browser(3.6, 3.7), true},
        {"browser: the pointer travels", browser(0.8, 0.9), false},
        {"session: the countdown runs", session(3.0, 3.1), false},
        {"stats: all counted, before the fade", stats(4.0, 6.0), true},
        {"stats: the bars grow", stats(0.5, 0.6), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.alike, c.expected) << c.stretch;
    }
}

} // namespace
} // namespace halvenmoor
