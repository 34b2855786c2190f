// Pictures of the tour for a person to look at: each step's card with its
// scene held at moments its story turns on, and the overlay over the main
// window beside its sidebar, in every look.

#include <QString>

#include <gtest/gtest.h>

#include "Halvenmoor/shell/RootView.h"
#include "Halvenmoor/tour/TourCard.h"
#include "Halvenmoor/tour/TourModel.h"
#include "Halvenmoor/tour/TourOverlay.h"
#include "Halvenmoor/tour/TourSettingsSection.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

// The scene times pictured for each step, in tour order.
const std::array<std::vector<double>, 7> pictured{{
    {1.65, 4.5},      // home: the status turning, then everything in place
    {1.5, 3.79, 7.3}, // blocks: typing, the block page, the app closed
    {0.8, 2.6, 5.0},  // locks: the lock falling, the refused switch, the added site
    {1.5, 4.6},       // sessions: Firm picked, the ring counting down
    {3.2, 5.0},       // schedules: the clock at the start, the session started
    {1.5, 4.4},       // browsers: asking, then the countdown
    {1.2, 4.6},       // statistics: counting up, then the final figures
}};

QString stepName(TourStep step) {
    static const char* names[] = {"home",      "blocks",   "locks",     "sessions",
                                  "schedules", "browsers", "statistics"};
    return QString::fromLatin1(names[tourStepRaw(step)]);
}

class TourScreensTest : public testing::ScreenTest {};

TEST_F(TourScreensTest, EveryStepsCardAtItsKeyTimes) {
    for (const testing::Look& look : testing::allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        testing::ScratchDefaults defaults;
        TourModel model(*defaults);
        model.start();
        TourCard card(model);
        card.show();
        for (const TourStep step : allTourSteps) {
            model.setStep(step);
            for (const double t : pictured[static_cast<std::size_t>(tourStepRaw(step))]) {
                card.scene()->setFixedTime(t);
                save(card,
                     QStringLiteral("tour-%1-%2-%3").arg(stepName(step)).arg(t, 0, 'f', 2).arg(look.name()));
            }
        }
    }
}

TEST_F(TourScreensTest, TheOverlayOverTheWindow) {
    for (const testing::Look& look : testing::allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        testing::ScratchDefaults defaults;
        TourModel model(*defaults);
        RootView root(*defaults);
        root.setTourOverlayFactory([&model](TourStep, int sidebarWidth, QWidget* parent) -> QWidget* {
            return new TourOverlay(model, sidebarWidth, parent);
        });
        QObject::connect(&model, &TourModel::stepChanged, &root, [&] { root.setTourStep(model.step()); });
        root.resize(1000, 720);
        root.show();
        model.start();
        for (const TourStep step : {TourStep::home, TourStep::locks}) {
            model.setStep(step);
            auto* overlay = qobject_cast<TourOverlay*>(root.tourOverlay());
            ASSERT_NE(overlay, nullptr);
            overlay->card()->scene()->setFixedTime(overlay->card()->scene()->still());
            save(root, QStringLiteral("tour-window-%1-%2").arg(stepName(step), look.name()));
            testing::expectLanguageFollows(
                root, QStringLiteral("tour-window-%1-%2").arg(stepName(step), look.name()));
        }
    }
}

TEST_F(TourScreensTest, TheSettingsRow) {
    for (const testing::Look& look : testing::allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        testing::ScratchDefaults defaults;
        TourModel model(*defaults);
        TourSettingsSection section(model);
        section.resize(656, section.sizeHint().height());
        section.show();
        save(section, QStringLiteral("tour-settings-%1").arg(look.name()));
    }
}

} // namespace
} // namespace halvenmoor
