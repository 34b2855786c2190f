// Pictures of the onboarding's film, its reduced-motion stills, the shield
// step and the backdrops for a person to look at, in English and Arabic,
// dark and light. They land in <build>/screens, or in $HALVENMOOR_SCREENS.

#include <QApplication>

#include <gtest/gtest.h>

#include "Halvenmoor/onboarding/OnboardingEmber.h"
#include "Halvenmoor/onboarding/OnboardingSky.h"
#include "Halvenmoor/onboarding/OnboardingStage.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using testing::allLooks;
using testing::Look;

OnboardingStage::Answers sampleAnswers(std::vector<OnboardingPull> pulls) {
    OnboardingStage::Answers answers;
    answers.answers.pulls = {pulls.begin(), pulls.end()};
    answers.answers.goals = {OnboardingGoal::quran, OnboardingGoal::family};
    answers.answers.reason = "  More time for what matters.\n";
    answers.answers.lockDays = 3;
    answers.activePulls = pulls;
    for (const OnboardingPull pull : pulls) {
        if (demo(pull)) {
            answers.firstDemoPull = pull;
            break;
        }
    }
    return answers;
}

// The stage over the window's glowing ground, at the onboarding window's size.
class Backdrop : public QWidget {
  public:
    explicit Backdrop(OnboardingStage* stage)
        : ember_(new OnboardingEmber(0.5, 0.4, 0.16, this)), stage_(stage) {
        stage_->setParent(this);
        resize(900, 660);
        setLayoutDirection(QApplication::layoutDirection());
    }

  protected:
    void resizeEvent(QResizeEvent*) override {
        ember_->setGeometry(rect());
        stage_->setGeometry(rect());
    }

  private:
    OnboardingEmber* ember_;
    OnboardingStage* stage_;
};

class OnboardingFilmScreensTest : public testing::ScreenTest {};

// The film at a few moments: the lid opening, the app's rows, the search
// typed, the search blocked with the caption, the address typed, the
// site's block page, and the end.
TEST_F(OnboardingFilmScreensTest, FilmAtAFewMoments) {
    const auto answers = sampleAnswers(
        {OnboardingPull::social, OnboardingPull::video, OnboardingPull::adult, OnboardingPull::news});
    const OnboardingDemoScript script =
        OnboardingDemoScript::make(answers.activePulls, answers.firstDemoPull);
    const std::vector<std::pair<QString, double>> moments{
        {QStringLiteral("1-opening"), 1.6},
        {QStringLiteral("2-rows"), 4.5},
        {QStringLiteral("3-search"), 7.2},
        {QStringLiteral("4-search-blocked"), 9.4},
        {QStringLiteral("5-address"), 12.0},
        {QStringLiteral("6-site-blocked"), script.typingDone() + 2},
        {QStringLiteral("7-ended"), script.end() + 2}};
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        for (const auto& [name, time] : moments) {
            auto* stage = new OnboardingStage({}, time);
            stage->setAnswers(answers);
            Backdrop window(stage);
            window.show();
            save(window, QStringLiteral("onboarding-film-%1-%2").arg(name, look.name()));
        }
    }
}

// Under reduced motion the film is two stills: the search typed (or the
// address, with no search) and then the end.
TEST_F(OnboardingFilmScreensTest, ReducedMotionStills) {
    const std::vector<std::pair<QString, std::vector<OnboardingPull>>> plans{
        {QStringLiteral("search"), {OnboardingPull::adult, OnboardingPull::gambling}},
        {QStringLiteral("site"), {OnboardingPull::shorts, OnboardingPull::games}}};
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        for (const auto& [name, pulls] : plans) {
            const auto answers = sampleAnswers(pulls);
            const OnboardingDemoScript script =
                OnboardingDemoScript::make(answers.activePulls, answers.firstDemoPull);
            for (const int still : {0, 1}) {
                OnboardingStage::Playback playback;
                playback.reduceMotion = true;
                playback.still = still;
                auto* stage = new OnboardingStage({}, OnboardingStage::filmTime(script, playback));
                stage->setAnswers(answers);
                Backdrop window(stage);
                window.show();
                save(window, QStringLiteral("onboarding-still-%1-%2-%3")
                                 .arg(name, still == 0 ? QStringLiteral("before") : QStringLiteral("after"),
                                      look.name()));
            }
        }
    }
}

TEST_F(OnboardingFilmScreensTest, ShieldStep) {
    for (const Look& look : allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        {
            OnboardingShieldServices keeper;
            keeper.keepAgentInstalled = [] { return false; };
            keeper.keepsBlocking = [] { return false; };
            auto* stage = new OnboardingStage(keeper);
            stage->setAnswers(sampleAnswers({OnboardingPull::social, OnboardingPull::video}));
            stage->setShield(true);
            Backdrop window(stage);
            window.show();
            save(window, QStringLiteral("onboarding-shield-me-%1").arg(look.name()));
        }
        {
            OnboardingShieldServices keeper;
            keeper.keepAgentInstalled = [] { return false; };
            keeper.keepsBlocking = [] { return true; };
            auto* stage = new OnboardingStage(keeper);
            auto answers =
                sampleAnswers({OnboardingPull::social, OnboardingPull::adult, OnboardingPull::gambling});
            answers.answers.audience = OnboardingAudience::child;
            answers.isAdmin = true;
            stage->setAnswers(answers);
            stage->setShield(true);
            Backdrop window(stage);
            window.show();
            save(window, QStringLiteral("onboarding-shield-child-%1").arg(look.name()));
        }
    }
}

// The sky is the same in every look; a narrow one keeps its 400 blades.
TEST_F(OnboardingFilmScreensTest, Sky) {
    for (const QSize size : {QSize(900, 660), QSize(240, 520)}) {
        OnboardingSky sky;
        sky.resize(size);
        sky.show();
        save(sky, QStringLiteral("onboarding-sky-%1x%2").arg(size.width()).arg(size.height()));
    }
}

} // namespace
} // namespace halvenmoor
