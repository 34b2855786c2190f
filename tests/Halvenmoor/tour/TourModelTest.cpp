/*
 * Checks the tour's rules without any window: how its steps are numbered, which browsers its demo
 * names, and when the model starts, moves and ends. Each model test builds a TourModel over
 * scratch defaults, so nothing carries over from one to the next. What shouldStart() answers comes
 * from the stored keys "tourSeen" and "startTour" together with the model's own state, its current
 * step and whether it was already shown by asking. start() writes to both sides, and the tests
 * read the result back through step(), the defaults and a count of stepChanged.
 */
#include "Halvenmoor/tour/TourModel.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "Halvenmoor/tour/TourBrowserDemo.h"
#include "platform/AppAliases.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

TEST(TourStepTest, RawValuesAreTheTourOrder) {
    for (int raw = 0; raw < 7; ++raw) {
        ASSERT_TRUE(tourStepFromRaw(raw));
        EXPECT_EQ(tourStepRaw(*tourStepFromRaw(raw)), raw);
        EXPECT_EQ(*tourStepFromRaw(raw), allTourSteps[static_cast<std::size_t>(raw)]);
    }
    // One below the first step and one past the last give no step, so a raw number from outside
    // the range can't become a step.
    EXPECT_FALSE(tourStepFromRaw(-1));
    EXPECT_FALSE(tourStepFromRaw(7));
}

// The browsers scene shows browsers a person meets here: two that this app
// connects and one it can't read, each known to a package of this system.
TEST(TourBrowserDemoTest, ShowsBrowsersOfThisSystem) {
    const auto& shown = TourBrowserDemo::browsers();
    EXPECT_TRUE(BrowserDiscovery::isConnectable(shown.connected.id)) << shown.connected.name;
    EXPECT_TRUE(BrowserDiscovery::isConnectable(shown.clicked.id)) << shown.clicked.name;
    EXPECT_FALSE(BrowserDiscovery::isConnectable(shown.closed.id)) << shown.closed.name;
    // An id that isn't connectable might just be unknown, so the closed browser must also equal an
    // entry of the unreadable list.
    EXPECT_TRUE(std::ranges::find(BrowserDiscovery::unreadableBrowsers(), shown.closed) !=
                BrowserDiscovery::unreadableBrowsers().end());
    for (const Browser& browser : {shown.connected, shown.clicked, shown.closed}) {
        EXPECT_TRUE(std::ranges::any_of(AppAliases::aliases(), [&](const AppAliases::Alias& alias) {
            return alias.bundleID == browser.id;
        })) << browser.name;
    }
}

TEST(TourModelTest, StartsByItselfWhenUnseenOrAskedForOncePerProcess) {
    struct Case {
        const char* what;
        std::optional<bool> seen;  // "tourSeen"; none: never written
        std::optional<bool> asked; // "startTour"; none: never written
        bool forced;               // already shown by asking, in this process
        bool showing;              // a step is on screen now
        bool shouldStart;
    };
    // Two ways lead to a start, and a step on screen bars both: the tour was not seen, or it was
    // asked for and not yet shown by asking. So "never seen, asked for and shown once" still
    // starts through the first way, while the same flags with "tourSeen" true don't.
    const std::vector<Case> cases{
        {"never seen", std::nullopt, std::nullopt, false, false, true},
        {"not seen, though shown once by asking", false, std::nullopt, true, false, true},
        {"seen", true, std::nullopt, false, false, false},
        {"seen, not asked for", true, false, false, false, false},
        {"seen and asked for", true, true, false, false, true},
        {"asked for, and shown once in this process", true, true, true, false, false},
        {"never seen, asked for and shown once", std::nullopt, true, true, false, true},
        {"never seen, already showing", std::nullopt, std::nullopt, false, true, false},
    };
    for (const Case& c : cases) {
        testing::ScratchDefaults defaults;
        // A key without a value is left unwritten, which keeps "never written" apart from a stored
        // false.
        if (c.seen) {
            defaults->setValue(QStringLiteral("tourSeen"), *c.seen);
        }
        if (c.asked) {
            defaults->setValue(QStringLiteral("startTour"), *c.asked);
        }
        TourModel model(*defaults);
        if (c.forced) {
            model.markForcedShown();
        }
        if (c.showing) {
            model.setStep(TourStep::blocks);
        }
        EXPECT_EQ(model.shouldStart(), c.shouldStart) << c.what;
    }
}

TEST(TourModelTest, StartingNotesTheTourAsSeenAndBeginsAtHome) {
    testing::ScratchDefaults defaults;
    defaults->setValue(QStringLiteral("startTour"), true);
    TourModel model(*defaults);
    EXPECT_TRUE(model.shouldStart());
    model.start();
    EXPECT_EQ(model.step(), TourStep::home);
    EXPECT_TRUE(model.forcedShown());
    EXPECT_TRUE(defaults->value(QStringLiteral("tourSeen")).toBool());
    // Two moves take the model to the third step, so the second start has something to reset.
    model.advance();
    model.advance();
    // Started again from the settings, it begins at Home whatever showed.
    model.start();
    EXPECT_EQ(model.step(), TourStep::home);
    model.end();
    // Once started in this process, "startTour" asks no more.
    EXPECT_FALSE(model.shouldStart());
    EXPECT_FALSE(model.isRunning());
}

TEST(TourModelTest, MovesStepThroughTheTourAndEndPastTheLast) {
    testing::ScratchDefaults defaults;
    TourModel model(*defaults);
    int changes = 0;
    QObject::connect(&model, &TourModel::stepChanged, [&] { ++changes; });
    // Without a step on screen, advance, back and end do nothing and send no signal; above all,
    // advance doesn't start the tour.
    model.advance();
    model.back();
    model.end();
    EXPECT_FALSE(model.step());
    EXPECT_EQ(changes, 0);

    model.start();
    model.back();
    EXPECT_EQ(model.step(), TourStep::home);
    for (std::size_t i = 1; i < allTourSteps.size(); ++i) {
        model.advance();
        EXPECT_EQ(model.step(), allTourSteps[i]);
    }
    model.back();
    EXPECT_EQ(model.step(), TourStep::browsers);
    model.advance();
    model.advance();
    EXPECT_FALSE(model.step());
    // One change for the start, six to the last step, one back, one forward and one for the end
    // make 10; back at Home added none.
    EXPECT_EQ(changes, 10);
    // The same step again tells nobody.
    model.setStep(std::nullopt);
    EXPECT_EQ(changes, 10);
}

} // namespace
} // namespace halvenmoor
