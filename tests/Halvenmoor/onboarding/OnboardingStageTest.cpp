#include "Halvenmoor/onboarding/OnboardingStage.h"

#include <limits>
#include <vector>

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingShieldText.h"
#include "tests/support/AppScopes.h"
#include "tests/support/FakeClock.h"
#include "tests/support/QtMessages.h"

namespace halvenmoor {
namespace {

using Playback = OnboardingStage::Playback;

OnboardingStage::Answers answersFor(std::vector<OnboardingPull> pulls) {
    OnboardingStage::Answers answers;
    answers.answers.pulls = {pulls.begin(), pulls.end()};
    answers.activePulls = pulls;
    for (const OnboardingPull pull : pulls) {
        if (demo(pull)) {
            answers.firstDemoPull = pull;
            break;
        }
    }
    return answers;
}

TEST(OnboardingStageTime, TheFilmsTimeFollowsThePlaybackInOrder) {
    const auto searching = OnboardingDemoScript::make({OnboardingPull::adult}, std::nullopt); // E = 10.6
    const auto social = OnboardingDemoScript::make({OnboardingPull::social}, OnboardingPull::social);
    OnboardingDemoScript neither;
    struct Case {
        const OnboardingDemoScript* script;
        Playback playback;
        double time;
    };
    const Case cases[] = {
        {&searching, {.frozen = 4.0, .shield = true, .filmEnded = true, .elapsed = 9}, 4.0},
        {&searching, {.shield = true, .elapsed = 3}, 12.6},
        {&searching, {.filmEnded = true, .reduceMotion = true, .elapsed = 3}, 12.6},
        {&searching, {.reduceMotion = true, .elapsed = 3}, 7.3},
        {&searching, {.reduceMotion = true, .still = 1, .elapsed = 3}, 11.6},
        {&social, {.reduceMotion = true, .elapsed = 3}, social.typingDone() + 0.2},
        {&social, {.elapsed = 5.25}, 5.25},
        {&neither, {.reduceMotion = true}, std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(OnboardingStage::filmTime(*c.script, c.playback), c.time);
    }
    // The infinite still is a valid frame: the last one.
    EXPECT_TRUE(neither.state(OnboardingStage::filmTime(neither, {.reduceMotion = true})).ended);
}

TEST(OnboardingStageTime, TheLaptopFitsTheStage) {
    EXPECT_EQ(OnboardingStage::laptopWidth({900, 660}), 740);
    EXPECT_EQ(OnboardingStage::laptopWidth({900, 500}), 528);
    EXPECT_EQ(OnboardingStage::laptopWidth({300, 200}), 320);
    EXPECT_EQ(OnboardingStage::laptopWidth({3000, 2000}), 820);
}

// The stage on a clock the test moves; frames come from the real timer, so
// the test waits for them with a deadline.
class OnboardingStageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setAnimationsEnabled(true);
        stage_ = std::make_unique<OnboardingStage>(OnboardingShieldServices{}, std::nullopt, &clock_);
        stage_->setAnswers(answersFor({OnboardingPull::social, OnboardingPull::video}));
        stage_->resize(900, 660);
        ended_ = std::make_unique<QSignalSpy>(stage_.get(), &OnboardingStage::filmEndedChanged);
    }
    void TearDown() override { setAnimationsEnabled(true); }

    double end() const { return stage_->script().end(); }

    // Plays the film to its end.
    void playToTheEnd() {
        clock_.advance(end() + 1);
        ASSERT_TRUE(QTest::qWaitFor([this] { return stage_->filmEnded(); }, 10000));
    }

    testing::FakeClock clock_;
    std::unique_ptr<OnboardingStage> stage_;
    std::unique_ptr<QSignalSpy> ended_;
};

TEST_F(OnboardingStageTest, PlaysOnlyWhileShownAndEndsAfterItsLastSecond) {
    EXPECT_FALSE(stage_->isPlaying());
    stage_->show();
    EXPECT_TRUE(stage_->isPlaying());
    clock_.advance(2.5);
    EXPECT_DOUBLE_EQ(stage_->filmTime(), 2.5);

    stage_->hide();
    EXPECT_FALSE(stage_->isPlaying());
    clock_.advance(end()); // past the end while hidden: nothing ends it
    QTest::qWait(50);
    EXPECT_FALSE(stage_->filmEnded());

    stage_->show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return stage_->filmEnded(); }, 10000));
    EXPECT_EQ(ended_->count(), 1);
    EXPECT_EQ(ended_->takeFirst().at(0).toBool(), true);
    EXPECT_FALSE(stage_->isPlaying());
    EXPECT_DOUBLE_EQ(stage_->filmTime(), end() + 2); // the ended frame, settled
    EXPECT_TRUE(stage_->playAgainButton()->isVisible());
}

TEST_F(OnboardingStageTest, PlayAgainRestartsWithTheLaptopOpen) {
    stage_->show();
    playToTheEnd();
    ended_->clear();
    stage_->playAgainButton()->click();
    EXPECT_FALSE(stage_->filmEnded());
    ASSERT_EQ(ended_->count(), 1);
    EXPECT_EQ(ended_->takeFirst().at(0).toBool(), false);
    EXPECT_DOUBLE_EQ(stage_->filmTime(), 3.4);
    EXPECT_TRUE(stage_->isPlaying());
    EXPECT_FALSE(stage_->playAgainButton()->isVisible());
    EXPECT_TRUE(stage_->script().state(stage_->filmTime()).lid < 0.5);
    playToTheEnd();
}

// Back from the shield step to the demo, where the onboarding clears its
// record of the film's end: the film plays again, and ends again.
TEST_F(OnboardingStageTest, GoingBackFromTheShieldPlaysTheFilmAgain) {
    stage_->show();
    playToTheEnd();
    stage_->setShield(true);
    EXPECT_FALSE(stage_->playAgainButton()->isVisible());
    EXPECT_DOUBLE_EQ(stage_->filmTime(), end() + 2);
    EXPECT_FALSE(stage_->isPlaying());

    ended_->clear();
    stage_->setShield(false);
    stage_->setFilmEnded(false);
    EXPECT_EQ(ended_->count(), 0); // the onboarding's own change is not echoed
    EXPECT_FALSE(stage_->filmEnded());
    EXPECT_TRUE(stage_->isPlaying());
    EXPECT_DOUBLE_EQ(stage_->filmTime(), 3.4);
    EXPECT_FALSE(stage_->playAgainButton()->isVisible());
    playToTheEnd();
    EXPECT_EQ(ended_->count(), 1);

    // Left before its end (skipped), the film also plays again on the way back.
    stage_->playAgain();
    clock_.advance(1);
    stage_->setShield(true);
    clock_.advance(30);
    stage_->setShield(false);
    EXPECT_DOUBLE_EQ(stage_->filmTime(), 3.4);
    EXPECT_TRUE(stage_->isPlaying());
}

// The tallest shield texts (a lock chosen, so its note and third row show)
// stay inside a stage of the onboarding window's size, in both languages.
TEST_F(OnboardingStageTest, TheShieldTextsStayInsideTheStage) {
    setAnimationsEnabled(false);
    for (const auto language : AppLanguage::allChoices) {
        testing::LanguageScope scope(language);
        auto answers = answersFor({OnboardingPull::social, OnboardingPull::adult});
        answers.answers.lockDays = 3;
        stage_->setAnswers(answers);
        stage_->show();
        stage_->setShield(true);
        const QRect texts = stage_->shieldText()->geometry();
        EXPECT_TRUE(stage_->shieldText()->isVisible());
        EXPECT_GE(texts.top(), 0);
        EXPECT_LE(texts.bottom(), stage_->height()) << AppLanguage::rawValue(language).toStdString();
        stage_->setShield(false);
    }
}

// The shield texts fade in with the shield while their parts arrive one
// after another; every frame of that paints without a painter warning.
TEST_F(OnboardingStageTest, TheShieldStepPaintsWithoutPainterWarnings) {
    const testing::QtMessages messages;
    stage_->show();
    playToTheEnd();
    stage_->setShield(true);
    OnboardingShieldText* texts = stage_->shieldText();
    EXPECT_TRUE(texts->arriving());
    int frames = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            stage_->grab(); // paints the whole stage now, as the screen would
            ++frames;
            return !texts->arriving();
        },
        10000));
    stage_->grab();
    EXPECT_GT(frames, 1) << "it painted while the parts arrived";
    EXPECT_TRUE(texts->isVisible());
    const auto warnings = messages.containing("QPainter");
    EXPECT_TRUE(warnings.empty()) << warnings.size() << " painter warnings, the first: " << warnings.front();
}

TEST_F(OnboardingStageTest, AFrozenFilmNeverPlaysNorEnds) {
    OnboardingStage frozen({}, 6.0, &clock_);
    frozen.setAnswers(answersFor({OnboardingPull::adult}));
    QSignalSpy spy(&frozen, &OnboardingStage::filmEndedChanged);
    frozen.resize(900, 660);
    frozen.show();
    EXPECT_FALSE(frozen.isPlaying());
    clock_.advance(60);
    QTest::qWait(50);
    EXPECT_DOUBLE_EQ(frozen.filmTime(), 6.0);
    EXPECT_FALSE(frozen.filmEnded());
    EXPECT_EQ(spy.count(), 0);
}

// With motion reduced: the "before" still (the search typed), then 1.2 s
// later the end, and no frames in between.
TEST_F(OnboardingStageTest, ReducedMotionShowsTwoStills) {
    setAnimationsEnabled(false);
    stage_->setAnswers(answersFor({OnboardingPull::adult, OnboardingPull::news}));
    stage_->show();
    EXPECT_FALSE(stage_->isPlaying());
    EXPECT_DOUBLE_EQ(stage_->filmTime(), 7.3);
    EXPECT_EQ(stage_->script().state(7.3).query, "xxx");
    ASSERT_TRUE(QTest::qWaitFor([this] { return stage_->filmEnded(); }, 10000));
    EXPECT_EQ(ended_->count(), 1);
    EXPECT_TRUE(stage_->script().state(stage_->filmTime()).ended);

    // Played again, the stills start over.
    stage_->playAgain();
    EXPECT_DOUBLE_EQ(stage_->filmTime(), 7.3);
    ASSERT_TRUE(QTest::qWaitFor([this] { return stage_->filmEnded(); }, 10000));
}

} // namespace
} // namespace halvenmoor
