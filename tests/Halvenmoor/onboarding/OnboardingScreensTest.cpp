// Pictures of every step of the flow for a person to look at: each step in
// English and Arabic, the ones with most on them in both appearances too.
// Every step is checked for cut text in every look.

#include <functional>

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

#include "Halvenmoor/look/AppAppearance.h"
#include "Halvenmoor/onboarding/OnboardingRedoSection.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "tests/Halvenmoor/onboarding/OnboardingTestSupport.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"

namespace halvenmoor {
namespace {

using S = OnboardingStep;

class OnboardingPicturesTest : public testing::ScreenTest {};

struct OnboardingLook {
    AppLanguage::Choice language;
    AppAppearance::Choice appearance;
    bool everyStep;
    QString name() const {
        return AppLanguage::rawValue(language) + QLatin1Char('-') + AppAppearance::rawValue(appearance);
    }
};

// Fills the answers a person would have given by each step.
void answerAll(OnboardingModel& model, OnboardingAudience audience) {
    model.editAnswers([&](OnboardingAnswers& a) {
        a.audience = audience;
        a.pulls = {OnboardingPull::social, OnboardingPull::video, OnboardingPull::adult};
        a.goals = {OnboardingGoal::focus, OnboardingGoal::quran, OnboardingGoal::family};
        a.reason = "To be present for my family.";
        a.lockDays = 3;
    });
}

TEST_F(OnboardingPicturesTest, EveryStep) {
    const std::vector<OnboardingLook> looks{
        {AppLanguage::Choice::english, AppAppearance::Choice::dark, true},
        {AppLanguage::Choice::arabic, AppAppearance::Choice::light, true},
        {AppLanguage::Choice::english, AppAppearance::Choice::light, false},
        {AppLanguage::Choice::arabic, AppAppearance::Choice::dark, false},
    };
    const std::set<S> some{S::language, S::who,           S::reckoning, S::pulls,
                           S::plan,     S::childPassword, S::tryIt,     S::done};
    for (const OnboardingLook& look : looks) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        for (const OnboardingAudience audience : {OnboardingAudience::me, OnboardingAudience::child}) {
            testing::OnboardingApp app;
            ASSERT_TRUE(QTest::qWaitFor([&] { return app.browserConnected(); }, 10000));
            OnboardingServices services = app.services(true);
            OnboardingView view(services);
            view.resize(1000, 720);
            view.show();
            answerAll(view.model(), audience);
            for (const S step : onboardingSteps(audience, true)) {
                if (audience == OnboardingAudience::child && step == S::language) {
                    continue; // shown once, on the path for oneself
                }
                while (view.model().step() != step) {
                    view.model().flow().move(1);
                }
                if (step == S::tryIt && audience == OnboardingAudience::me) {
                    // The plan lock waits for the test: the note says so.
                    bool skipNote = false;
                    for (const QLabel* label : view.findChildren<QLabel*>()) {
                        skipNote =
                            skipNote || (label->isVisible() &&
                                         label->text().startsWith(localized(
                                             QStringLiteral("Skip this and the lock isn't set. Set it later "
                                                            "from the lock on any block."),
                                             {}, QStringLiteral("Onboarding"))));
                    }
                    EXPECT_TRUE(skipNote) << look.name().toStdString();
                }
                const QString name = QStringLiteral("Onboarding-%1-%2")
                                         .arg(QString::fromUtf8(rawValue(step).data()), look.name());
                if (look.everyStep || some.contains(step)) {
                    save(view, name);
                } else {
                    // Not kept as a picture, yet no text of it is cut short.
                    testing::expectTextsFit(view, name);
                }
                // Nor at the size the app's window first takes.
                view.resize(MainWindow::defaultSize());
                testing::expectTextsFit(view, name + QStringLiteral("-default-size"));
                view.resize(1000, 720);
            }
            if (audience == OnboardingAudience::me) {
                view.model().flow().move(-1);
                view.model().flow().setSawBlock(true);
                save(view, QStringLiteral("Onboarding-tryIt-works-%1").arg(look.name()));
            }
        }
        // The try-it and done steps of a path for oneself, in the app's
        // browsers' state, under `state` in the pictures' names; `check`
        // looks at each before it is kept.
        auto lastSteps = [&](testing::OnboardingApp& app, const QString& state,
                             const std::function<void(QWidget&)>& check) {
            OnboardingServices services = app.services(true);
            OnboardingView view(services);
            view.resize(1000, 720);
            view.show();
            answerAll(view.model(), OnboardingAudience::me);
            for (const S step : {S::tryIt, S::done}) {
                while (view.model().step() != step) {
                    view.model().flow().move(1);
                }
                check(view);
                const QString stepName = QString::fromUtf8(rawValue(step).data());
                save(view, QStringLiteral("Onboarding-%1-%2-%3").arg(stepName, state, look.name()));
                view.resize(MainWindow::defaultSize());
                testing::expectTextsFit(view,
                                        QStringLiteral("Onboarding-%1-%2-default-size").arg(stepName, state));
                view.resize(1000, 720);
            }
        };
        {
            // No browser connected: the try-it step asks for one, and the
            // done step asks once more on the sky.
            testing::OnboardingApp app(false);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return app.env->browsers()->access().contains("org.chromium.Chromium"); }, 10000));
            lastSteps(app, QStringLiteral("unconnected"), [](QWidget&) {});
        }
        {
            // Connected, but its extension doesn't see private windows: the
            // try-it step asks for them before any lock starts, and the done
            // step asks once more, beside its connected row.
            testing::OnboardingApp app;
            const BrowserInstance hidden{
                {"org.chromium.Chromium", "Chromium"}, {100, 1}, BrowserSandbox::none, true, false, false};
            app.model->setBrowser("org.chromium.Chromium", {true, true, {}, {hidden}});
            ASSERT_TRUE(QTest::qWaitFor([&] { return app.env->browsers()->hidesPrivateWindows(); }, 10000));
            lastSteps(app, QStringLiteral("privateWindows"), [](QWidget& view) {
                EXPECT_NE(testing::buttonNamed(view, localized(QStringLiteral("Allow in Incognito"))),
                          nullptr);
            });
        }
        testing::ScratchDefaults defaults;
        OnboardingRedoSection section(*defaults);
        section.resize(640, 120);
        section.show();
        save(section, QStringLiteral("OnboardingRedoSection-%1").arg(look.name()));
    }
}

// The language chosen on the first step, from either language: the next step
// and what stays on the window from step to step (the back and close
// buttons, the footer) read in it. Chosen again after going back, too.
TEST_F(OnboardingPicturesTest, TheLanguageChosenReachesEveryText) {
    using Choice = AppLanguage::Choice;
    for (const Choice opened : AppLanguage::allChoices) {
        testing::LanguageScope language(opened);
        testing::AppearanceScope appearance(AppAppearance::Choice::light);
        testing::OnboardingApp app;
        OnboardingServices services = app.services(true);
        // A redo: the close button shows too.
        services.defaults->setValue(QLatin1String(OnboardingModel::redoKey), true);
        OnboardingView view(services);
        view.resize(1000, 720);
        view.show();
        ASSERT_EQ(view.model().step(), S::language);
        const Choice other = opened == Choice::arabic ? Choice::english : Choice::arabic;
        for (const Choice chosen : {other, opened}) {
            QAbstractButton* button = nullptr;
            for (QAbstractButton* each : view.findChildren<QAbstractButton*>()) {
                if (each->isVisible() &&
                    each->text() ==
                        (chosen == Choice::arabic ? QStringLiteral("العربية") : QStringLiteral("English"))) {
                    button = each;
                }
            }
            ASSERT_NE(button, nullptr);
            button->click();
            ASSERT_EQ(AppLanguage::shared().current(), chosen);
            ASSERT_NE(view.model().step(), S::language);
            testing::expectInLanguage(view,
                                      QStringLiteral("Onboarding-chosen-%1-from-%2")
                                          .arg(AppLanguage::rawValue(chosen), AppLanguage::rawValue(opened)));
            view.backButton()->click();
            ASSERT_EQ(view.model().step(), S::language);
        }
    }
}

} // namespace
} // namespace halvenmoor
