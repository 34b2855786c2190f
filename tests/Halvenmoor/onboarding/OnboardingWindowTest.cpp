// The whole flow through the real window offscreen, on the app's real
// services in a temporary folder: every step is pressed as a person would,
// and what the flow wrote is read back from the stores and the defaults.

#include <cstdlib>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTextCursor>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingRedoSection.h"
#include "Halvenmoor/onboarding/OnboardingSky.h"
#include "Halvenmoor/onboarding/OnboardingStage.h"
#include "Halvenmoor/onboarding/OnboardingStepper.h"
#include "Halvenmoor/onboarding/StepTransition.h"
#include "Halvenmoor/settings/SettingsView.h"
#include "Halvenmoor/shell/RootGate.h"
#include "Halvenmoor/text/GoalTitles.h"
#include "Halvenmoor/text/PullTexts.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "tests/Halvenmoor/onboarding/OnboardingTestSupport.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"

namespace halvenmoor {
namespace {

using S = OnboardingStep;

class OnboardingWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { setAnimationsEnabled(false); }
    void TearDown() override { setAnimationsEnabled(true); }

    std::unique_ptr<OnboardingView> open(testing::OnboardingApp& app, bool isAdmin = true) {
        services_ = app.services(isAdmin);
        auto view = std::make_unique<OnboardingView>(services_);
        view->resize(1000, 720);
        view->show();
        return view;
    }

    static void expectStep(OnboardingView& view, S step) {
        ASSERT_EQ(view.model().step(), step)
            << rawValue(view.model().step()) << " instead of " << rawValue(step);
    }

    OnboardingServices services_;
};

TEST_F(OnboardingWindowTest, APersonSetsUpTheirOwnPlanAndResumesAfterAQuit) {
    testing::LanguageScope language(AppLanguage::Choice::english);
    testing::OnboardingApp app;
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.browserConnected(); }, 10000));
    {
        auto view = open(app);
        expectStep(*view, S::language);
        EXPECT_FALSE(view->backButton()->isVisible());
        testing::click(*view, QStringLiteral("English"));
        expectStep(*view, S::who);
        testing::click(*view, QStringLiteral("Me"));
        expectStep(*view, S::time);
        testing::pressFooter(*view, QStringLiteral("Continue"));
        auto* age = view->findChild<OnboardingStepper*>();
        ASSERT_NE(age, nullptr);
        QTest::mouseClick(age->plusButton(), Qt::LeftButton);
        QTest::mouseClick(age->plusButton(), Qt::LeftButton);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(age)->text(QAccessible::Name), QStringLiteral("27"));
        testing::pressFooter(*view, QStringLiteral("Continue"));
        testing::pressFooter(*view, QStringLiteral("Continue")); // 4 hours a day
        expectStep(*view, S::reckoning);
        testing::pressFooter(*view, QStringLiteral("Continue"));
        testing::pressFooter(*view, QStringLiteral("Continue"));
        expectStep(*view, S::pulls);
        EXPECT_FALSE(view->footerButton()->isEnabled()) << "nothing chosen yet";
        QTest::keyClick(view.get(), Qt::Key_Return);
        expectStep(*view, S::pulls);
        testing::click(*view, pullTitle(OnboardingPull::social));
        testing::click(*view, pullTitle(OnboardingPull::adult));
        // A screen reader hears which are chosen.
        for (const auto& [pull, chosen] :
             {std::pair{OnboardingPull::social, true}, std::pair{OnboardingPull::video, false}}) {
            QAccessibleInterface* read =
                QAccessible::queryAccessibleInterface(testing::buttonNamed(*view, pullTitle(pull)));
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->state().checked, chosen) << rawValue(pull);
            EXPECT_EQ(read->state().selected, chosen) << rawValue(pull);
        }
        testing::pressFooter(*view, QStringLiteral("Continue"));
        testing::pressFooter(*view, QStringLiteral("Continue"));
        expectStep(*view, S::goals);
        testing::click(*view, goalTitle(OnboardingGoal::health));
        testing::click(*view, goalTitle(OnboardingGoal::focus));
        // Quit in the middle: the window goes away with its model.
    }
    auto view = open(app);
    expectStep(*view, S::goals);
    EXPECT_EQ(view->model().answers().age, 27);
    EXPECT_EQ(view->model().answers().pulls, (std::set{OnboardingPull::social, OnboardingPull::adult}));
    EXPECT_EQ(view->model().answers().goals, (std::set{OnboardingGoal::focus, OnboardingGoal::health}));
    testing::pressFooter(*view, QStringLiteral("Continue"));
    expectStep(*view, S::theReturn);
    testing::pressFooter(*view, QStringLiteral("Continue"));
    auto* reason = view->findChild<QPlainTextEdit*>();
    ASSERT_NE(reason, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reason->hasFocus(); }, 10000)) << "the caret is in the field";
    EXPECT_EQ(view->footerButton()->text(), QStringLiteral("Skip"));
    QTest::keyClicks(reason, QStringLiteral("  for my family  "));
    EXPECT_EQ(view->footerButton()->text(), QStringLiteral("Continue"));
    QTest::keyClick(reason, Qt::Key_Return); // goes on, and adds no line
    expectStep(*view, S::plan);
    const auto before = app.env->blocks().blocks();
    testing::pressFooter(*view, QStringLiteral("Turn on my plan"));
    expectStep(*view, S::demo);
    EXPECT_FALSE(view->backButton()->isVisible()) << "not before the film ended";
    testing::pressFooter(*view, QStringLiteral("Skip"));
    expectStep(*view, S::shield);
    // The shield's pills choose the days; five is the longest choice.
    view->model().editAnswers([](OnboardingAnswers& a) { a.lockDays = 5; });
    testing::pressFooter(*view, QStringLiteral("Continue"));
    expectStep(*view, S::tryIt);
    EXPECT_EQ(view->footerButton()->text(), QStringLiteral("Skip the test"));

    // "Open" opens the sample site and listens for the block page.
    testing::click(*view, QStringLiteral("Open ") + QString::fromStdString(*view->model().demoHost()));
    ASSERT_EQ(app.opened, std::vector<std::string>{std::string(*demo(OnboardingPull::social))});
    EXPECT_FALSE(testing::loopbackGet(app.blockPagePort, "/?site=x&block=y").empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().flow().sawBlock(); }, 10000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->footerButton()->text() == QStringLiteral("Continue"); }, 10000));
    const Date pressed = app.clock->now();
    testing::pressFooter(*view, QStringLiteral("Continue"));
    expectStep(*view, S::done);
    testing::click(*view, QStringLiteral("Continue"));

    // What the flow wrote.
    QSettings& defaults = *app.defaults;
    EXPECT_TRUE(defaults.value(QStringLiteral("onboardingComplete")).toBool());
    EXPECT_FALSE(defaults.value(QStringLiteral("onboardingRedo")).toBool());
    EXPECT_FALSE(defaults.contains(QStringLiteral("onboardingAnswersV2")));
    EXPECT_FALSE(defaults.contains(QStringLiteral("onboardingStepV2")));
    EXPECT_EQ(defaults.value(QStringLiteral("onboardingReason")).toString(), QStringLiteral("for my family"));
    EXPECT_EQ(defaults.value(QStringLiteral("onboardingGoals")).toStringList(),
              (QStringList{QStringLiteral("focus"), QStringLiteral("health")}));
    EXPECT_FALSE(defaults.contains(QStringLiteral("guardSystemSettings"))) << "only the child path guards";
    ASSERT_EQ(before.size(), 4u);
    const auto& blocks = app.env->blocks().blocks();
    ASSERT_EQ(blocks.size(), 2u) << "the starters and the SafeSearch one gave way to the plan";
    EXPECT_EQ(blocks[0].name, pullTitle(OnboardingPull::social).toStdString());
    EXPECT_EQ(blocks[0].websites, (std::vector<WebsiteRule>{{"social.example", false}}));
    EXPECT_EQ(blocks[1].name, pullTitle(OnboardingPull::adult).toStdString());
    EXPECT_TRUE(blocks[1].safeSearch);
    EXPECT_TRUE(blocks[1].presets.contains(PresetID::adult));
    for (const Block& block : blocks) {
        EXPECT_TRUE(block.isEnabled);
        EXPECT_EQ(block.lock, BlockLock::timer(pressed + 5 * 86400.0)) << block.name;
    }
    EXPECT_EQ(app.env->settingsLock().value().lock.kind(), BlockLock::Kind::none);
}

TEST_F(OnboardingWindowTest, AParentLocksTheSettingsWithAPassword) {
    testing::LanguageScope language(AppLanguage::Choice::english);
    for (const bool admin : {true, false}) {
        SCOPED_TRACE(admin ? "administrator" : "standard user");
        testing::OnboardingApp app(false);
        auto view = open(app, admin);
        testing::click(*view, QStringLiteral("English"));
        testing::click(*view, QStringLiteral("My child"));
        for (const S step : {S::childFigureA, S::childSaying, S::childFigureB}) {
            expectStep(*view, step);
            testing::pressFooter(*view, QStringLiteral("Continue"));
        }
        expectStep(*view, S::childAge);
        auto* age = view->findChild<OnboardingStepper*>();
        QTest::mouseClick(age->plusButton(), Qt::LeftButton);
        QTest::mouseClick(age->plusButton(), Qt::LeftButton);
        QTest::mouseClick(age->plusButton(), Qt::LeftButton);
        testing::pressFooter(*view, QStringLiteral("Continue"));
        if (admin) {
            expectStep(*view, S::childAccount);
            testing::pressFooter(*view, QStringLiteral("Continue anyway"));
        }
        expectStep(*view, S::childPulls);
        EXPECT_EQ(view->model().answers().pulls,
                  (std::set{OnboardingPull::adult, OnboardingPull::gambling, OnboardingPull::dating}))
            << "thirteen: three pulls to start from";
        testing::click(*view, pullTitle(OnboardingPull::games));
        testing::pressFooter(*view, QStringLiteral("Continue"));
        expectStep(*view, S::childPassword);
        auto* first = view->findChild<QLineEdit*>(QStringLiteral("password"));
        auto* again = view->findChild<QLineEdit*>(QStringLiteral("passwordAgain"));
        ASSERT_TRUE(first && again);
        EXPECT_EQ(first->echoMode(), QLineEdit::Password);
        QTest::keyClicks(first, QStringLiteral("open sesame"));
        QTest::keyClicks(again, QStringLiteral("open sesamf"));
        EXPECT_FALSE(view->footerButton()->isEnabled());
        QTest::keyClick(again, Qt::Key_Backspace);
        QTest::keyClicks(again, QStringLiteral("e"));
        testing::pressFooter(*view, QStringLiteral("Lock it"));
        expectStep(*view, S::demo);
        EXPECT_EQ(view->model().flow().password(), "");
        testing::pressFooter(*view, QStringLiteral("Skip"));
        testing::pressFooter(*view, QStringLiteral("Continue"));
        expectStep(*view, S::tryIt);
        testing::pressFooter(*view, QStringLiteral("Skip"));
        expectStep(*view, S::done);
        testing::click(*view, QStringLiteral("Finish"));

        QSettings& defaults = *app.defaults;
        EXPECT_TRUE(defaults.value(QStringLiteral("onboardingComplete")).toBool());
        EXPECT_TRUE(defaults.value(QStringLiteral("guardSystemSettings")).toBool());
        EXPECT_TRUE(defaults.value(QStringLiteral("guardActivityMonitor")).toBool());
        EXPECT_FALSE(defaults.contains(QStringLiteral("onboardingReason")));
        EXPECT_FALSE(defaults.contains(QStringLiteral("onboardingGoals")));
        const SettingsLock& lock = app.env->settingsLock().value();
        EXPECT_TRUE(lock.lock.accepts("open sesame"));
        EXPECT_TRUE(lock.coversBlocks);
        const auto& blocks = app.env->blocks().blocks();
        ASSERT_EQ(blocks.size(), 4u);
        for (const Block& block : blocks) {
            EXPECT_EQ(block.lock.kind(), BlockLock::Kind::none) << "the child path sets no timer";
            EXPECT_TRUE(block.isEnabled);
        }
    }
}

TEST_F(OnboardingWindowTest, ARedoStartsAtTheFirstStepAndCloseEndsItAtOnce) {
    testing::LanguageScope language(AppLanguage::Choice::english);
    testing::OnboardingApp app;
    QSettings& defaults = *app.defaults;
    defaults.setValue(QStringLiteral("onboardingComplete"), true);
    defaults.setValue(QStringLiteral("onboardingStepV2"), QStringLiteral("goals"));
    OnboardingRedoSection section(defaults);
    int redone = 0;
    QObject::connect(&section, &OnboardingRedoSection::redone, [&] { ++redone; });
    section.button()->click();
    EXPECT_EQ(redone, 1);
    EXPECT_FALSE(defaults.value(QStringLiteral("onboardingComplete")).toBool());
    EXPECT_TRUE(defaults.value(QStringLiteral("onboardingRedo")).toBool());
    EXPECT_FALSE(defaults.contains(QStringLiteral("onboardingStepV2")));

    const auto before = app.env->blocks().blocks();
    auto view = open(app);
    expectStep(*view, S::language);
    ASSERT_TRUE(view->closeButton()->isVisible());
    testing::click(*view, QStringLiteral("English"));
    testing::click(*view, QStringLiteral("Me"));
    int completed = 0;
    QObject::connect(view.get(), &OnboardingView::completed, [&] { ++completed; });
    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(defaults.value(QStringLiteral("onboardingComplete")).toBool());
    EXPECT_FALSE(defaults.value(QStringLiteral("onboardingRedo")).toBool());
    EXPECT_EQ(app.env->blocks().blocks(), before);
}

// The root gate as the app builds it: the flow on a first run, the main
// window once it ends, and the flow again, from its first step, after the
// settings page's redo row is pressed.
TEST_F(OnboardingWindowTest, TheGateShowsTheFlowFirstAndAgainFromTheSettingsPage) {
    testing::LanguageScope language(AppLanguage::Choice::english);
    testing::OnboardingApp app;
    QSettings& defaults = *app.defaults;
    SettingsView* settings = nullptr;
    RootGate gate(
        *app.env, defaults,
        [&](QWidget* parent) -> QWidget* {
            SettingsServices services;
            services.onboardingRedo = onboardingRedoMaker(defaults, qobject_cast<RootGate*>(parent));
            return settings = new SettingsView(std::move(services), parent);
        },
        [&](QWidget* parent) { return makeOnboardingFlow(app.services(), parent); });
    gate.resize(1000, 720);
    gate.show();
    auto* flow = qobject_cast<OnboardingView*>(gate.current());
    ASSERT_NE(flow, nullptr) << "a first run starts with the onboarding";
    expectStep(*flow, S::language);
    testing::click(*flow, QStringLiteral("English"));
    testing::click(*flow, QStringLiteral("Me"));
    // Straight to the plan with no pull chosen: it turns nothing on.
    const auto steps = flow->model().flow().steps();
    const auto at = [&](S step) {
        return static_cast<int>(std::find(steps.begin(), steps.end(), step) - steps.begin());
    };
    flow->model().flow().move(at(S::plan) - at(flow->model().step()));
    expectStep(*flow, S::plan);
    for (int i = 0; i < 8 && flow->model().step() != S::done; ++i) {
        QAbstractButton* footer = flow->footerButton();
        ASSERT_TRUE(footer->isVisible() && footer->isEnabled());
        QTest::mouseClick(footer, Qt::LeftButton);
    }
    expectStep(*flow, S::done);
    const auto blocks = app.env->blocks().blocks();
    const QPointer<OnboardingView> finished(flow);
    testing::click(*flow, QStringLiteral("Finish"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.current() == settings && settings != nullptr; }, 10000));
    EXPECT_TRUE(defaults.value(QStringLiteral("onboardingComplete")).toBool());
    EXPECT_EQ(app.env->blocks().blocks(), blocks) << "no plan turned on, no block changed";
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.isNull(); }, 10000)) << "a redo makes the flow anew";

    ASSERT_NE(settings->column(), nullptr);
    auto* redo = settings->column()->findChild<OnboardingRedoSection*>();
    ASSERT_NE(redo, nullptr) << "the settings page holds the redo row";
    QTest::mouseClick(redo->button(), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return qobject_cast<OnboardingView*>(gate.current()) != nullptr; }, 10000));
    auto* again = qobject_cast<OnboardingView*>(gate.current());
    expectStep(*again, S::language);
    EXPECT_TRUE(again->closeButton()->isVisible());
    QTest::mouseClick(again->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.current() == settings; }, 10000));
    EXPECT_EQ(app.env->blocks().blocks(), blocks);
}

// The stage plays the film (its two stills, as motion is reduced here) and
// says when it ended; back from the shield step the film plays again.
TEST_F(OnboardingWindowTest, BackFromTheShieldTheFilmPlaysAgain) {
    testing::LanguageScope language(AppLanguage::Choice::english);
    testing::OnboardingApp app;
    auto view = open(app);
    testing::click(*view, QStringLiteral("English"));
    testing::click(*view, QStringLiteral("Me"));
    view->model().editAnswers([](OnboardingAnswers& answers) { answers.pulls = {OnboardingPull::social}; });
    const auto steps = view->model().flow().steps();
    const auto at = [&](S step) {
        return static_cast<int>(std::find(steps.begin(), steps.end(), step) - steps.begin());
    };
    view->model().flow().move(at(S::demo) - at(view->model().step()));
    expectStep(*view, S::demo);
    ASSERT_NE(view->stage(), nullptr);
    EXPECT_EQ(view->footerButton()->text(), QStringLiteral("Skip"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().flow().filmEnded(); }, 10000));
    testing::pressFooter(*view, QStringLiteral("Continue"));
    expectStep(*view, S::shield);
    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    expectStep(*view, S::demo);
    EXPECT_FALSE(view->model().flow().filmEnded());
    EXPECT_FALSE(view->stage()->filmEnded()) << "the film starts over";
    EXPECT_EQ(view->footerButton()->text(), QStringLiteral("Skip"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().flow().filmEnded(); }, 10000));
    EXPECT_EQ(view->footerButton()->text(), QStringLiteral("Continue"));
}

// Moves the flow of a person setting up their own plan to a step.
void moveTo(OnboardingView& view, S step) {
    const auto steps = view.model().flow().steps();
    const auto at = [&](S wanted) {
        return static_cast<int>(std::find(steps.begin(), steps.end(), wanted) - steps.begin());
    };
    view.model().flow().move(at(step) - at(view.model().step()));
}

// A step moved to comes in from below and the one left goes up; back, the
// other way round. The demo stage only fades. At the end only the new screen
// is left, drawn as itself.
TEST_F(OnboardingWindowTest, AStepComesInFromTheWayTheFlowMoved) {
    testing::LanguageScope language(AppLanguage::Choice::english);
    testing::OnboardingApp app;
    auto view = open(app);
    setAnimationsEnabled(true);
    const auto expectMove = [&](bool forward, bool moves) {
        StepTransition* transition = view->transition();
        ASSERT_NE(transition, nullptr);
        EXPECT_EQ(transition->forward(), forward);
        const StepTransition::Frame frame = transition->frame();
        EXPECT_LT(frame.enteringOpacity, 1);
        if (moves) {
            EXPECT_GT(forward ? frame.enteringOffset : -frame.enteringOffset, 0) << "from below going on";
            EXPECT_LE(forward ? frame.leavingOffset : -frame.leavingOffset, 0) << "the old one goes up";
        } else {
            EXPECT_EQ(frame.enteringOffset, 0);
        }
        // The screens' scroll area shows no scroll bar while a screen comes
        // in, and takes one again as needed once it is in.
        QPointer<QScrollArea> scroll;
        for (QWidget* at = moves ? view->screen() : nullptr; at != nullptr && scroll == nullptr;
             at = at->parentWidget()) {
            scroll = qobject_cast<QScrollArea*>(at);
        }
        if (moves) {
            ASSERT_NE(scroll, nullptr);
            EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        }
        QPointer<QWidget> picture = transition->leavingPicture();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->transition() == nullptr; }, 10000));
        EXPECT_TRUE(picture.isNull());
        if (scroll != nullptr) {
            EXPECT_EQ(scroll->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        }
        QWidget* entering = view->stage() != nullptr && view->stage()->isVisible()
                                ? view->stage()
                                : view->screen()->parentWidget();
        for (QWidget* at = entering; at != nullptr && at != view.get(); at = at->parentWidget()) {
            EXPECT_EQ(at->graphicsEffect(), nullptr) << at->metaObject()->className();
        }
    };
    testing::click(*view, QStringLiteral("English"));
    expectMove(true, true);
    testing::click(*view, QStringLiteral("Me"));
    expectMove(true, true);
    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    expectStep(*view, S::who);
    expectMove(false, true);
    view->model().editAnswers([](OnboardingAnswers& answers) { answers.pulls = {OnboardingPull::social}; });
    moveTo(*view, S::demo);
    expectMove(true, false);
}

// Return presses the screen's own button where it has one: "Open …" on the
// try-it step (whose bottom button Return leaves alone), "Continue" on the
// last one.
TEST_F(OnboardingWindowTest, ReturnOpensTheSampleSiteAndEndsTheFlow) {
    testing::LanguageScope language(AppLanguage::Choice::english);
    testing::OnboardingApp app;
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.browserConnected(); }, 10000));
    auto view = open(app);
    // The key goes to the window a person works in.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    testing::click(*view, QStringLiteral("English"));
    testing::click(*view, QStringLiteral("Me"));
    view->model().editAnswers([](OnboardingAnswers& answers) { answers.pulls = {OnboardingPull::social}; });
    moveTo(*view, S::tryIt);
    expectStep(*view, S::tryIt);
    const QString open = QStringLiteral("Open ") + QString::fromStdString(*view->model().demoHost());
    ASSERT_TRUE(QTest::qWaitFor([&] { return testing::buttonNamed(*view, open) != nullptr; }, 10000));
    // Where pressing the bottom button on the step before left the focus.
    view->footerButton()->setFocus();
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(app.opened, std::vector<std::string>{std::string(*demo(OnboardingPull::social))});
    expectStep(*view, S::tryIt);

    view->model().flow().next();
    expectStep(*view, S::done);
    int completed = 0;
    QObject::connect(view.get(), &OnboardingView::completed, [&] { ++completed; });
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(completed, 1);
}

// The hint over the browser rows sends the person to the button the rows
// show: a running Chromium without the extension offers "Fix".
TEST_F(OnboardingWindowTest, TheTryItHintNamesNoButtonTheRowsDontShow) {
    for (const testing::Look& look : testing::allLooks()) {
        testing::LanguageScope language(look.language);
        testing::AppearanceScope appearance(look.appearance);
        testing::OnboardingApp app(false);
        auto view = open(app);
        view->model().flow().next();
        view->model().flow().choose(OnboardingAudience::me);
        moveTo(*view, S::tryIt);
        expectStep(*view, S::tryIt);
        const QString fix = localized(QStringLiteral("Fix"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return testing::buttonNamed(*view, fix) != nullptr; }, 10000));
        const QString hint =
            localized(QStringLiteral("Your Mac will ask if Halven Moor may control it. Choose Allow."), {},
                      QStringLiteral("Onboarding"));
        bool shown = false;
        for (const QLabel* label : view->findChildren<QLabel*>()) {
            shown = shown || (label->isVisible() && label->text() == hint);
        }
        EXPECT_TRUE(shown) << hint.toStdString();
        for (const QString& title : {localized(QStringLiteral("Connect")), fix}) {
            if (hint.contains(title)) {
                EXPECT_NE(testing::buttonNamed(*view, title), nullptr)
                    << hint.toStdString() << " names " << title.toStdString();
            }
        }
        testing::saveScreen(*view, QStringLiteral("Onboarding-tryIt-connect-%1").arg(look.name()));
    }
}

// The reason's text and its placeholder stand off the box's edges.
TEST_F(OnboardingWindowTest, TheReasonFieldHasRoomInsideItsBox) {
    for (const auto choice : AppLanguage::allChoices) {
        testing::LanguageScope language(choice);
        testing::OnboardingApp app;
        auto view = open(app);
        view->model().flow().next();
        view->model().flow().choose(OnboardingAudience::me);
        moveTo(*view, S::reason);
        expectStep(*view, S::reason);
        auto* reason = view->findChild<QPlainTextEdit*>();
        ASSERT_NE(reason, nullptr);
        const QRect box = reason->viewport()->rect();
        ASSERT_EQ(box.width(), reason->width()) << "the box spans the field";
        QTest::keyClicks(reason, QStringLiteral("for my family"));
        // The caret before the first letter.
        const QRect first = reason->cursorRect(QTextCursor(reason->document()));
        EXPECT_GE(first.top() - box.top(), 12);
        const int fromLeadingEdge =
            reason->isRightToLeft() ? box.right() - first.right() : first.left() - box.left();
        EXPECT_GE(fromLeadingEdge, 12);
    }
}

// The sky's steps are drawn in the light look whatever the app's, the
// browser rows and the buttons on them too; off the sky the window follows
// the app's look again.
TEST_F(OnboardingWindowTest, TheSkyStepsAreLightInEitherLook) {
    testing::LanguageScope language(AppLanguage::Choice::english);
    testing::OnboardingApp app(false);
    auto view = open(app);
    const auto picture = [&](AppAppearance::Choice look) {
        testing::AppearanceScope appearance(look);
        EXPECT_TRUE(testing::waitForLayout(*view));
        return view->grab().toImage();
    };
    const auto sameInEitherLook = [&] {
        return picture(AppAppearance::Choice::dark) == picture(AppAppearance::Choice::light);
    };
    expectStep(*view, S::language);
    EXPECT_TRUE(sameInEitherLook());
    view->model().flow().next();
    expectStep(*view, S::who);
    EXPECT_FALSE(sameInEitherLook());
    view->model().flow().choose(OnboardingAudience::me);
    moveTo(*view, S::done);
    expectStep(*view, S::done);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return testing::buttonNamed(*view, localized(QStringLiteral("Fix"))) != nullptr; }, 10000));
    EXPECT_TRUE(sameInEitherLook());
}

// Onto a sky step the sky fades in over 0.6 s, and off one it fades out: half
// the time in, the window's corner is half sky, half ground. Faded out, the
// sky is hidden and nothing runs. Without motion it comes and goes at once.
TEST_F(OnboardingWindowTest, TheSkyFadesInAndOut) {
    testing::LanguageScope language(AppLanguage::Choice::english);
    testing::OnboardingApp app(false);
    auto view = open(app);
    OnboardingSky* sky = view->sky();
    // Far from the glow and clear of the bars.
    const auto corner = [&] { return view->grab(QRect(0, 0, 4, 4)).toImage().pixelColor(1, 1); };
    expectStep(*view, S::language);
    EXPECT_TRUE(sky->isVisible());
    const QColor skyColour = corner();

    view->model().flow().next();
    expectStep(*view, S::who);
    EXPECT_FALSE(sky->isVisible());
    EXPECT_EQ(sky->opacity(), 0);
    EXPECT_EQ(sky->fade(), nullptr);
    const QColor groundColour = corner();
    ASSERT_GT(std::abs(skyColour.blue() - groundColour.blue()), 100);

    setAnimationsEnabled(true);
    for (const int move : {-1, 1}) {
        const bool present = move < 0;
        SCOPED_TRACE(present ? "in" : "out");
        view->model().flow().move(move);
        expectStep(*view, present ? S::language : S::who);
        QVariantAnimation* fade = sky->fade();
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->duration(), 600);
        EXPECT_TRUE(sky->isVisible());
        fade->pause();
        fade->setCurrentTime(300);
        EXPECT_NEAR(sky->opacity(), 0.5, 0.01) << "half-way at half the time";
        const QColor between = corner();
        EXPECT_NEAR(between.red(), (skyColour.red() + groundColour.red()) / 2, 3);
        EXPECT_NEAR(between.green(), (skyColour.green() + groundColour.green()) / 2, 3);
        EXPECT_NEAR(between.blue(), (skyColour.blue() + groundColour.blue()) / 2, 3);
        fade->setCurrentTime(600);
        EXPECT_EQ(sky->opacity(), present ? 1 : 0);
        EXPECT_EQ(sky->isVisible(), present);
        EXPECT_EQ(corner(), present ? skyColour : groundColour);
        EXPECT_TRUE(QTest::qWaitFor([&] { return sky->fade() == nullptr; }, 10000));
    }
}

} // namespace
} // namespace halvenmoor
