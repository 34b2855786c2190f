// The tour's overlay, card and settings row as a user meets them: the
// buttons of each step, the keys in both directions, the veil that takes
// every click, the card's place and size, and what it tells accessibility.

#include "Halvenmoor/tour/TourOverlay.h"

#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/tour/TourCard.h"
#include "Halvenmoor/tour/TourModel.h"
#include "Halvenmoor/tour/TourSettingsSection.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

// An arrow counts with no modifier or with the keypad's, which some platforms set on arrow keys;
// Shift or Alt makes it no move of the tour. Escape and Return keep their meaning in both
// directions.
TEST(TourKeysTest, ArrowsSwapRightToLeftAndOtherKeysKeepTheirMeaning) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool rightToLeft;
        std::optional<TourMove> move;
    };
    const std::vector<Case> cases{
        {Qt::Key_Right, Qt::NoModifier, false, TourMove::advance},
        {Qt::Key_Left, Qt::NoModifier, false, TourMove::back},
        {Qt::Key_Right, Qt::NoModifier, true, TourMove::back},
        {Qt::Key_Left, Qt::NoModifier, true, TourMove::advance},
        {Qt::Key_Right, Qt::KeypadModifier, false, TourMove::advance},
        {Qt::Key_Right, Qt::ShiftModifier, false, std::nullopt},
        {Qt::Key_Left, Qt::AltModifier, true, std::nullopt},
        {Qt::Key_Escape, Qt::NoModifier, false, TourMove::end},
        {Qt::Key_Escape, Qt::NoModifier, true, TourMove::end},
        {Qt::Key_Return, Qt::NoModifier, true, TourMove::advance},
        {Qt::Key_Enter, Qt::KeypadModifier, false, TourMove::advance},
        {Qt::Key_Up, Qt::NoModifier, false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tourMoveForKey(c.key, c.modifiers, c.rightToLeft), c.move) << c.key << " " << c.rightToLeft;
    }
}

class TourOverlayTest : public ::testing::Test {
  protected:
    // The animation switch is shared by the whole process, so the suite turns it off for its tests
    // and on again for those that follow. A test here that needs motion turns it on itself and off
    // at its end.
    static void SetUpTestSuite() { setAnimationsEnabled(false); }
    static void TearDownTestSuite() { setAnimationsEnabled(true); }

    // The overlay over a window 1000 × 700 with a button under it, shown
    // and made the active window.
    void showOverlay() {
        window_.resize(1000, 700);
        under_ = new QPushButton(QStringLiteral("Under"), &window_);
        under_->setGeometry(20, 20, 180, 40);
        QObject::connect(under_, &QPushButton::clicked, [this] { ++underClicks_; });
        overlay_ = new TourOverlay(model_, 221, &window_);
        overlay_->setGeometry(window_.rect());
        window_.show();
        window_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }

    // Keys go to the window and not to the overlay, so these tests also cover how the overlay gets
    // hold of them.
    void key(int key) { QTest::keyClick(&window_, static_cast<Qt::Key>(key)); }

    testing::ScratchDefaults defaults_;
    // The model is declared before the window and so destroyed after it: the overlay, a child of
    // the window, never outlives the model it refers to. The scratch defaults outlive both for the
    // same reason.
    TourModel model_{*defaults_};
    QWidget window_;
    QPushButton* under_ = nullptr;
    TourOverlay* overlay_ = nullptr;
    int underClicks_ = 0;
};

TEST_F(TourOverlayTest, EachStepShowsItsButtonsAndTheyMoveTheTour) {
    model_.start();
    showOverlay();
    // The card stays the same object through the steps, so one reference serves the whole loop.
    // Its scene is replaced at a step change and has to be asked for each time.
    TourCard& card = *overlay_->card();
    for (const TourStep step : allTourSteps) {
        model_.setStep(step);
        const bool first = step == TourStep::home;
        const bool last = step == TourStep::statistics;
        // isVisible() is true only once the window itself is shown, so showOverlay() has to come
        // before these checks.
        EXPECT_EQ(card.skipButton()->isVisible(), !last);
        EXPECT_EQ(card.backButton()->isVisible(), !first);
        EXPECT_TRUE(card.nextButton()->isVisible());
        EXPECT_TRUE(card.nextButton()->isProminent());
        EXPECT_EQ(card.nextButton()->text(), last ? QStringLiteral("Done") : QStringLiteral("Next"));
        // Every step's card and texts keep one size, whatever the text.
        EXPECT_EQ(card.size(), QSize(460, TourCard::cardHeight));
        EXPECT_EQ(card.texts()->size(), QSize(400, 150));
        EXPECT_EQ(card.scene()->size(), QSize(400, 200));
        EXPECT_EQ(card.step(), step);
    }
    // The loop left the tour at its last step: back goes to the browsers, the first next returns
    // to the statistics, and the second ends the tour.
    card.backButton()->click();
    EXPECT_EQ(model_.step(), TourStep::browsers);
    card.nextButton()->click();
    card.nextButton()->click();
    EXPECT_FALSE(model_.step()) << "Done ends the tour";
    model_.start();
    card.nextButton()->click();
    EXPECT_EQ(model_.step(), TourStep::blocks);
    card.skipButton()->click();
    EXPECT_FALSE(model_.step());
}

TEST_F(TourOverlayTest, KeysMoveTheTourWithTheArrowsSwappedRightToLeft) {
    model_.start();
    showOverlay();
    key(Qt::Key_Left);
    EXPECT_EQ(model_.step(), TourStep::home) << "nothing before the first step";
    key(Qt::Key_Right);
    EXPECT_EQ(model_.step(), TourStep::blocks);
    key(Qt::Key_Return);
    EXPECT_EQ(model_.step(), TourStep::locks);
    key(Qt::Key_Left);
    EXPECT_EQ(model_.step(), TourStep::blocks);

    // The direction changes under a living overlay, so it has to be looked up at each key press
    // and not kept from when the overlay was built.
    window_.setLayoutDirection(Qt::RightToLeft);
    key(Qt::Key_Left);
    EXPECT_EQ(model_.step(), TourStep::locks);
    key(Qt::Key_Right);
    EXPECT_EQ(model_.step(), TourStep::blocks);
    // From blocks, the second of seven steps, five moves reach the last step and the sixth ends
    // the tour.
    for (int i = 0; i < 6; ++i) {
        key(Qt::Key_Left);
    }
    EXPECT_FALSE(model_.step()) << "an arrow past the last step ends the tour";

    model_.start();
    key(Qt::Key_Escape);
    EXPECT_FALSE(model_.step()) << "Escape ends it from the first step";
    // Once it has ended the keys do nothing, even while the overlay leaves.
    key(Qt::Key_Right);
    EXPECT_FALSE(model_.step());
}

TEST_F(TourOverlayTest, TheVeilTakesEveryClickOutsideTheCard) {
    model_.start();
    showOverlay();
    // Through the window, as a pointer clicks: the veil is hit, not the button.
    QWindow* handle = window_.windowHandle();
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
    // A double click is a separate event from a press, so the veil has to take it too; neither
    // kind may move the tour.
    QTest::mouseDClick(handle, Qt::LeftButton, Qt::NoModifier, QPoint(600, 40));
    EXPECT_EQ(underClicks_, 0);
    EXPECT_EQ(model_.step(), TourStep::home);
    // The counter-check: it proves that the point lies on the button and that the veil alone kept
    // the first click from it.
    overlay_->hide();
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
    EXPECT_EQ(underClicks_, 1) << "without the veil the same click reaches the button";
}

TEST_F(TourOverlayTest, TheCardStandsOverTheContentBesideTheSidebar) {
    model_.start();
    showOverlay();
    // The card's bottom edge stays 28 above the window's, whichever side the sidebar is on.
    const int y = 700 - 28 - TourCard::cardHeight;
    // The card is centred in what the 221 wide sidebar leaves: 1000 - 221 - 460 is 319, half of it
    // is 159 in whole numbers, so the left edge is at 380. Right to left the sidebar is on the
    // other side and the edge is at 159.
    EXPECT_EQ(overlay_->card()->geometry(),
              QRect(221 + (1000 - 221 - 460) / 2, y, 460, TourCard::cardHeight));
    window_.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(overlay_->card()->geometry(), QRect((1000 - 221 - 460) / 2, y, 460, TourCard::cardHeight));
}

TEST_F(TourOverlayTest, AccessibilityHearsTheStepNumbersInTheAppLanguage) {
    for (const auto language : AppLanguage::allChoices) {
        testing::LanguageScope scope(language);
        model_.start();
        // Two moves from Home reach locks, the third step, which is the 3 in the texts below.
        model_.advance();
        model_.advance();
        TourCard card(model_);
        const QString title = tourStepTitle(TourStep::locks);
        EXPECT_EQ(card.accessibleName(),
                  localized(QStringLiteral("Tour, step %lld of %lld: %@"), {qint64{3}, qint64{7}, title}));
        EXPECT_EQ(card.dots()->accessibleName(),
                  localized(QStringLiteral("Step %lld of %lld"), {qint64{3}, qint64{7}}));
        // The comparison above formats both sides from the same translation, so a translation that
        // lost its %@ would still pass it; this check finds the missing title.
        EXPECT_TRUE(card.accessibleName().contains(title));
        model_.end();
    }
}

TEST_F(TourOverlayTest, AStepChangeBuildsAFreshSceneFromTheStartOfItsLoop) {
    setAnimationsEnabled(true);
    model_.start();
    showOverlay();
    TourStage* home = overlay_->card()->scene();
    // The old scene's clock has to be past 0.05 first, else a clock carried over into the new
    // scene would pass the check below as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->sceneTime() > 0.05; }, 10000));
    model_.advance();
    TourStage* blocks = overlay_->card()->scene();
    // The old scene is compared by address only and isn't used again after the step change, since
    // the card no longer shows it.
    EXPECT_NE(blocks, home);
    EXPECT_LT(blocks->sceneTime(), 0.05);
    EXPECT_EQ(blocks->period(), 8.6);
    setAnimationsEnabled(false);
}

TEST(TourStageTest, RedrawsOnlyWhileShownAndHoldsItsStillFrameWithoutMotion) {
    setAnimationsEnabled(true);
    {
        // A stage without a parent belongs to the test, and it doesn't animate until it is shown.
        std::unique_ptr<TourStage> stage(TourCard::makeScene(TourStep::sessions));
        EXPECT_FALSE(stage->isAnimating());
        stage->show();
        EXPECT_TRUE(stage->isAnimating());
        const int before = stage->frameCount();
        ASSERT_TRUE(QTest::qWaitFor([&] { return stage->frameCount() > before + 3; }, 10000));
        stage->hide();
        EXPECT_FALSE(stage->isAnimating());
        const int hidden = stage->frameCount();
        // Time enough for more frames if the clock were still running after the hide.
        QTest::qWait(100);
        EXPECT_EQ(stage->frameCount(), hidden);
        // The scene's time wraps within its loop, so it stays below the period however long the
        // stage has run.
        EXPECT_LT(stage->sceneTime(), stage->period());
    }
    setAnimationsEnabled(false);
    std::unique_ptr<TourStage> still(TourCard::makeScene(TourStep::sessions));
    still->show();
    EXPECT_FALSE(still->isAnimating());
    // Without motion the stage holds one chosen moment of its loop, 4.6 for this scene, and not
    // time 0. A fixed time, once set, takes its place.
    EXPECT_DOUBLE_EQ(still->sceneTime(), 4.6);
    still->setFixedTime(1.5);
    EXPECT_DOUBLE_EQ(still->sceneTime(), 1.5);
    setAnimationsEnabled(true);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    // The filter sits on one widget and sees that widget's own events only, so paints of its
    // children aren't counted.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        // False lets the event go on to the widget, which still paints as usual; the counter only
        // watches.
        return false;
    }
};

TEST_F(TourOverlayTest, ANewFrameRepaintsTheStageAloneAndNothingUnderIt) {
    setAnimationsEnabled(true);
    model_.start();
    showOverlay();
    TourStage* stage = overlay_->card()->scene();
    // An opaque stage fills its whole area itself, so Qt needn't paint the card, the veil and the
    // button behind it first. Without this attribute each frame would repaint them too.
    ASSERT_TRUE(stage->testAttribute(Qt::WA_OpaquePaintEvent));
    // The scene's fade-in draws new frames from the start.
    const int before = stage->frameCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->frameCount() > before; }, 10000));
    // The counters come only after a first new frame, so the paints that showing the window causes
    // aren't counted.
    PaintCounter card(overlay_->card());
    PaintCounter veil(overlay_);
    PaintCounter under(under_);
    // Counted from here, at least four more frames pass while the counters watch, so the zeros
    // below aren't just a lack of frames.
    const int counted = stage->frameCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage->frameCount() > counted + 3; }, 10000));
    EXPECT_EQ(card.paints, 0);
    EXPECT_EQ(veil.paints, 0);
    EXPECT_EQ(under.paints, 0);
    setAnimationsEnabled(false);
}

// A scene that looks alike at every time: the clock runs, but no frame after
// the first is drawn.
class StillStage : public TourStage {
  public:
    StillStage() : TourStage(6, 3) {}
    int drawn = 0;

  protected:
    void drawScene(QPainter&, double) override { ++drawn; }
    // Answering true for any two times tells the stage that the frame on show still holds, so the
    // passing of time alone gives it no reason to draw.
    bool looksAlike(double, double) const override { return true; }
};

TEST(TourStageTest, AFrameThatLooksAsTheOneShownIsNotDrawnAgain) {
    setAnimationsEnabled(true);
    StillStage stage;
    stage.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stage));
    // An exposed window may not have painted yet, so the test waits for the first drawing before
    // it takes the count to compare with.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stage.drawn > 0; }, 10000));
    EXPECT_TRUE(stage.isAnimating());
    const int drawn = stage.drawn;
    // Long enough for the stage to wake more than once: a stage that holds
    // still sleeps about a second between looks.
    QTest::qWait(2500);
    EXPECT_EQ(stage.drawn, drawn);
    // A change of look still draws it.
    stage.update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return stage.drawn > drawn; }, 10000));
}

TEST(TourSettingsSectionTest, TakingTheTourStartsItAgainFromHome) {
    testing::ScratchDefaults defaults;
    // The tour was already seen and isn't asked for, so it wouldn't start by itself; the button
    // starts it regardless.
    defaults->setValue(QStringLiteral("tourSeen"), true);
    TourModel model(*defaults);
    TourSettingsSection section(model);
    section.takeButton()->click();
    EXPECT_EQ(model.step(), TourStep::home);
    // Taking the tour by hand also counts as shown by asking, so a "startTour" still set won't
    // start it again in this process.
    EXPECT_TRUE(model.forcedShown());
    EXPECT_TRUE(defaults->value(QStringLiteral("tourSeen")).toBool());
    EXPECT_EQ(section.takeButton()->text(), QStringLiteral("Take the tour"));
    EXPECT_FALSE(section.takeButton()->isProminent());
}

} // namespace
} // namespace halvenmoor
