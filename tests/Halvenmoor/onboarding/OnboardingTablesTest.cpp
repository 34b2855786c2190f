// The choices of the onboarding window that follow from the model alone: the
// bottom bar, the top bar, the try-it screen's texts, the hours'
// unit word, the reason's limit, the counting number and the serif face; and
// its controls as assistive technology reads them, the springing choice and
// the arriving logo.

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/ChildScreens.h"
#include "Halvenmoor/onboarding/ChoiceScreens.h"
#include "Halvenmoor/onboarding/EstimateScreens.h"
#include "Halvenmoor/onboarding/OnboardingChoice.h"
#include "Halvenmoor/onboarding/OnboardingCount.h"
#include "Halvenmoor/onboarding/OnboardingFooter.h"
#include "Halvenmoor/onboarding/OnboardingLogoArrival.h"
#include "Halvenmoor/onboarding/OnboardingStepper.h"
#include "Halvenmoor/onboarding/SerifFont.h"
#include "Halvenmoor/onboarding/TryItScreens.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/support/Resources.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"
#include "tests/support/AppScopes.h"

namespace halvenmoor {
namespace {

using S = OnboardingStep;
using A = OnboardingFooter::Action;

OnboardingFlow flowAt(S step, OnboardingAudience audience = OnboardingAudience::me) {
    OnboardingFlow flow(true, nullptr);
    if (step == S::language) {
        return flow;
    }
    flow.next();
    if (step == S::who) {
        return flow;
    }
    flow.choose(audience);
    for (int moves = 0; flow.step() != step && moves < 30; ++moves) {
        if (flow.step() == S::childAge || flow.step() == S::pulls || flow.step() == S::childPulls) {
            OnboardingAnswers answers = flow.answers();
            answers.pulls.insert(OnboardingPull::social);
            answers.goals.insert(OnboardingGoal::focus);
            flow.setAnswers(answers);
        }
        flow.move(1);
    }
    EXPECT_EQ(flow.step(), step);
    return flow;
}

TEST(OnboardingFooterTest, LabelsAndActionsFollowTheStep) {
    struct Case {
        const char* what;
        std::function<void(OnboardingFlow&)> set;
        S step;
        bool lockSet, connected;
        OnboardingFooter footer;
    };
    auto none = OnboardingFooter{A::none, {}, true, false, false};
    const std::vector<Case> cases{
        {"who", {}, S::who, false, false, none},
        {"pulls, none",
         [](OnboardingFlow& f) {
             auto a = f.answers();
             a.pulls.clear();
             f.setAnswers(a);
         },
         S::pulls,
         false,
         false,
         {A::next, "Continue", true, true, false}},
        {"reason, spaces",
         [](OnboardingFlow& f) {
             auto a = f.answers();
             a.reason = "  \n";
             f.setAnswers(a);
         },
         S::reason,
         false,
         false,
         {A::saveReasonAndNext, "Skip", true, true, true}},
        {"reason, typed",
         [](OnboardingFlow& f) {
             auto a = f.answers();
             a.reason = "x";
             f.setAnswers(a);
         },
         S::reason,
         false,
         false,
         {A::saveReasonAndNext, "Continue", true, true, true}},
        {"plan", {}, S::plan, false, false, {A::applyPlanAndNext, "Turn on my plan", true, true, true}},
        {"plan, all off",
         [](OnboardingFlow& f) { f.setSkipped({OnboardingPull::social}); },
         S::plan,
         false,
         false,
         {A::applyPlanAndNext, "Continue", true, true, true}},
        {"demo playing", {}, S::demo, false, false, {A::next, "Skip", false, true, true}},
        {"demo ended",
         [](OnboardingFlow& f) { f.setFilmEnded(true); },
         S::demo,
         false,
         false,
         {A::next, "Continue", true, true, true}},
        {"try it, no browser", {}, S::tryIt, false, false, {A::lockPlanAndNext, "Skip", false, false, true}},
        {"try it, connected",
         {},
         S::tryIt,
         false,
         true,
         {A::lockPlanAndNext, "Skip the test", false, false, true}},
        {"try it, seen",
         [](OnboardingFlow& f) { f.setSawBlock(true); },
         S::tryIt,
         false,
         true,
         {A::lockPlanAndNext, "Continue", true, true, true}},
        // Seen, but the browser hides its private windows since: the lock
        // would close it, so the test is only skipped.
        {"try it, seen, browser not ready",
         [](OnboardingFlow& f) { f.setSawBlock(true); },
         S::tryIt,
         false,
         false,
         {A::lockPlanAndNext, "Skip", false, false, true}},
        {"done", {}, S::done, false, false, none},
    };
    for (const Case& c : cases) {
        OnboardingFlow flow = flowAt(c.step);
        if (c.set) {
            c.set(flow);
        }
        EXPECT_EQ(OnboardingFooter::of(flow, c.lockSet, c.connected), c.footer) << c.what;
    }
    OnboardingFlow child = flowAt(S::childPassword, OnboardingAudience::child);
    EXPECT_EQ(OnboardingFooter::of(child, false, false),
              (OnboardingFooter{A::lockWithPassword, "Lock it", true, true, false}));
    child.setPassword("abcdef");
    child.setPasswordAgain("abcdef");
    EXPECT_TRUE(OnboardingFooter::of(child, false, false).enabled);
    child.setSkipped({OnboardingPull::adult, OnboardingPull::gambling, OnboardingPull::dating,
                      OnboardingPull::social, OnboardingPull::shorts});
    EXPECT_FALSE(OnboardingFooter::of(child, false, false).enabled) << "no active pull: nothing to lock";
    EXPECT_EQ(OnboardingFooter::of(child, true, false),
              (OnboardingFooter{A::continueWithLock, "Continue", true, true, true}));
    EXPECT_EQ(OnboardingFooter::of(flowAt(S::childAccount, OnboardingAudience::child), false, false),
              (OnboardingFooter{A::next, "Continue anyway", true, true, true}));
}

TEST(OnboardingFooterTest, TheTopBarFollowsTheStep) {
    struct Case {
        S step;
        bool ended;
        bool stage, sky, hides, back;
    };
    const std::vector<Case> cases{
        {S::language, false, false, true, true, false}, {S::who, false, false, false, true, true},
        {S::age, false, false, false, false, true},     {S::demo, false, true, false, true, false},
        {S::demo, true, true, false, true, true},       {S::shield, false, true, false, true, true},
        {S::tryIt, false, false, false, false, true},   {S::done, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        OnboardingFlow flow = flowAt(c.step);
        flow.setFilmEnded(c.ended);
        const OnboardingChrome chrome = OnboardingChrome::of(flow);
        EXPECT_EQ(chrome.showsStage, c.stage) << rawValue(c.step);
        EXPECT_EQ(chrome.showsSky, c.sky) << rawValue(c.step);
        EXPECT_EQ(chrome.hidesProgress, c.hides) << rawValue(c.step);
        EXPECT_EQ(chrome.canGoBack, c.back) << rawValue(c.step);
    }
    EXPECT_DOUBLE_EQ(OnboardingChrome::of(flowAt(S::time)).progressWidth, 200.0 * 2 / 16);
    EXPECT_DOUBLE_EQ(OnboardingChrome::of(flowAt(S::language)).progressWidth, 3);
    EXPECT_DOUBLE_EQ(OnboardingChrome::of(flowAt(S::time)).emberY, 0.6);
    EXPECT_DOUBLE_EQ(OnboardingChrome::of(flowAt(S::theReturn)).emberStrength, 0.2);
}

class TryItScreenTest : public testing::ScreenTest {};

// The texts the try-it screen shows, sorted: its title and hint, its notes
// and the open button.
QStringList shownTexts(const QWidget& screen) {
    QStringList shown;
    for (const QLabel* label : screen.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&screen) && !label->text().isEmpty()) {
            shown.append(label->text());
        }
    }
    for (const QAbstractButton* button : screen.findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(&screen)) {
            shown.append(button->text());
        }
    }
    shown.sort();
    return shown;
}

// The screen's title and notes follow the test and the browsers; each text
// it shows is the table's entry, in either language.
TEST_F(TryItScreenTest, TitlesAndNotesFollowTheTestAndTheBrowsers) {
    struct Case {
        const char* what;
        OnboardingAudience audience;
        std::optional<std::int64_t> lockDays;
        TryItBrowser browser;
        OnboardingPull pull; // social has a sample site to open, adult none
        bool saw;
        std::vector<QString> keys; // besides the open button's
        bool open;
        bool seal;
    };
    const QString connect = QStringLiteral("Connect your browser");
    const QString allow = QStringLiteral("Your Mac will ask if Halven Moor may control it. Choose Allow.");
    const QString noBrowser = QStringLiteral("Nothing is blocked until a browser is connected.");
    const QString whileLocked =
        QStringLiteral("While locked, a browser that isn't connected is closed after a minute.");
    const QString skip =
        QStringLiteral("Skip this and the lock isn't set. Set it later from the lock on any block.");
    const QString now = QStringLiteral("Now on your Mac.");
    const QString privateWindows = QStringLiteral("Allow private windows too");
    const QString allowThem =
        QStringLiteral("Press Allow in Incognito beside your browser and switch it on in "
                       "the page that opens. Until then, a lock closes your browser.");
    const std::vector<Case> cases{
        {"nothing connected",
         OnboardingAudience::me,
         1,
         TryItBrowser::none,
         OnboardingPull::social,
         false,
         {connect, allow, noBrowser, whileLocked, skip},
         false,
         false},
        {"connected, a site to open",
         OnboardingAudience::me,
         1,
         TryItBrowser::ready,
         OnboardingPull::social,
         false,
         {now, whileLocked, skip},
         true,
         false},
        {"not now",
         OnboardingAudience::me,
         std::nullopt,
         TryItBrowser::ready,
         OnboardingPull::social,
         false,
         {now},
         true,
         false},
        {"nothing to open",
         OnboardingAudience::me,
         1,
         TryItBrowser::ready,
         OnboardingPull::adult,
         false,
         {QStringLiteral("Your plan is on."), whileLocked},
         false,
         false},
        {"a child",
         OnboardingAudience::child,
         std::nullopt,
         TryItBrowser::none,
         OnboardingPull::social,
         false,
         {connect, allow, noBrowser, whileLocked},
         false,
         false},
        // Connected, but a lock would close it: no site to open and no
        // lock until its extension sees private windows.
        {"private windows hidden",
         OnboardingAudience::me,
         1,
         TryItBrowser::privateWindowsHidden,
         OnboardingPull::social,
         false,
         {privateWindows, allowThem, whileLocked, skip},
         false,
         false},
        {"seen, private windows hidden since",
         OnboardingAudience::me,
         1,
         TryItBrowser::privateWindowsHidden,
         OnboardingPull::social,
         true,
         {privateWindows, allowThem, whileLocked, skip},
         false,
         false},
        {"seen",
         OnboardingAudience::me,
         1,
         TryItBrowser::ready,
         OnboardingPull::social,
         true,
         {QStringLiteral("It works.")},
         false,
         true},
    };
    for (const auto language : AppLanguage::allChoices) {
        testing::LanguageScope scope(language);
        for (const Case& c : cases) {
            testing::ScratchDefaults defaults;
            OnboardingModel model(*defaults, true);
            model.editAnswers([&](OnboardingAnswers& answers) {
                answers.audience = c.audience;
                answers.lockDays = c.lockDays;
                answers.pulls = {c.pull};
            });
            model.flow().setSawBlock(c.saw);
            OnboardingServices services;
            services.connectedBrowser = [&c]() -> std::optional<Browser> {
                return c.browser == TryItBrowser::ready
                           ? std::optional(Browser{"org.chromium.Chromium", "Chromium"})
                           : std::nullopt;
            };
            services.browserReadiness = [&c] { return c.browser; };
            const std::unique_ptr<QWidget> screen(tryItScreen({model, services, {}}));
            QStringList expected;
            for (const QString& key : c.keys) {
                expected.append(localized(key, {}, QStringLiteral("Onboarding")));
            }
            if (c.open) {
                ASSERT_TRUE(model.demoHost()) << c.what;
                expected.append(localized(QStringLiteral("Open %@"),
                                          {QString::fromStdString(*model.demoHost())},
                                          QStringLiteral("Onboarding")));
            }
            expected.sort();
            const std::string what =
                std::string(c.what) + ", " + AppLanguage::rawValue(language).toStdString();
            EXPECT_EQ(shownTexts(*screen), expected) << what;
            const QLabel* seal = screen->findChild<QLabel*>(QStringLiteral("seal"));
            EXPECT_EQ(seal != nullptr && seal->isVisibleTo(screen.get()), c.seal) << what;
        }
    }
}

TEST(OnboardingScreensTest, TheHoursWordAgreesWithItsNumberInBothLanguages) {
    {
        testing::LanguageScope english(AppLanguage::Choice::english);
        EXPECT_EQ(hoursUnitWord(1460), QStringLiteral("hours"));
        EXPECT_EQ(hoursUnitWord(1), QStringLiteral("hour"));
    }
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    EXPECT_EQ(hoursUnitWord(1460), QStringLiteral("ساعة"));
    EXPECT_EQ(hoursUnitWord(5), QStringLiteral("ساعات"));
    EXPECT_FALSE(hoursUnitWord(2555).contains(QRegularExpression(QStringLiteral("[0-9]"))));
}

TEST(OnboardingScreensTest, AReasonKeepsItsFirst140Characters) {
    const QString exact(140, QLatin1Char('a'));
    EXPECT_EQ(limitedReason(exact), exact);
    EXPECT_EQ(limitedReason(QString(200, QLatin1Char('b'))), QString(140, QLatin1Char('b')));
    QString accented;
    for (int i = 0; i < 150; ++i) {
        accented += QStringLiteral("e\u0301");
    }
    EXPECT_EQ(limitedReason(accented).size(), 280) << "a letter and its accent count as one";
    EXPECT_EQ(limitedReason(QString()), QString());
}

TEST(OnboardingScreensTest, TheCountRoundsHalvesUpAndTheStepperKeepsItsRange) {
    EXPECT_EQ(OnboardingCount::rolling(7, 0.5), 4);
    EXPECT_EQ(OnboardingCount::rolling(0, 0.7), 0);
    EXPECT_EQ(OnboardingCount::rolling(1460, 1), 1460);
    std::vector<std::int64_t> seen;
    OnboardingStepper stepper(
        10, 10, 12, [](std::int64_t v) { return QString::number(v); },
        [&](std::int64_t v) { seen.push_back(v); });
    EXPECT_FALSE(stepper.minusButton()->isEnabled());
    stepper.minusButton()->click();
    stepper.step(-1);
    for (int i = 0; i < 5; ++i) {
        stepper.plusButton()->click();
    }
    EXPECT_EQ(stepper.value(), 12);
    EXPECT_FALSE(stepper.plusButton()->isEnabled());
    EXPECT_EQ(seen, (std::vector<std::int64_t>{11, 12}));
    EXPECT_EQ(OnboardingStepper(99, 3, 17, {}, {}).value(), 17);
}

// What assistive technology reads of the choices and the steppers, through
// Qt's accessibility interface.
TEST(OnboardingControlsTest, AChoiceSaysWhetherItIsChosen) {
    OnboardingChoice* choice = nullptr;
    OnboardingChoice made(QStringLiteral("Social media"), false, {}, [&] { choice->setOn(!choice->isOn()); });
    choice = &made;
    made.show();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&made);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::Button);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Social media"));
    EXPECT_TRUE(read->state().checkable);
    EXPECT_FALSE(read->state().checked);
    EXPECT_FALSE(read->state().selected);

    QTest::mouseClick(&made, Qt::LeftButton);
    EXPECT_TRUE(read->state().checked);
    EXPECT_TRUE(read->state().selected);

    // A screen reader's own toggle goes through the same action.
    ASSERT_NE(read->actionInterface(), nullptr);
    read->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(made.isOn());
    EXPECT_FALSE(read->state().checked);
    EXPECT_FALSE(read->state().selected);
}

// Switched on screen, a choice springs to its new look: part of the way the
// picture is neither the off one nor the on one, and once it has settled
// nothing runs. A switch back mid-way turns from where it got to. Without
// motion the new look shows at once.
TEST(OnboardingControlsTest, AChoiceSpringsToItsNewLook) {
    setAnimationsEnabled(true);
    OnboardingChoice choice(QStringLiteral("Social media"), false, {}, [] {});
    choice.resize(320, 60);
    choice.show();
    const QImage off = choice.grab().toImage();
    QVariantAnimation* spring = choice.spring();
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        const QImage from = choice.grab().toImage();
        choice.setOn(on);
        ASSERT_EQ(spring->state(), QAbstractAnimation::Running);
        spring->pause();
        spring->setCurrentTime(spring->duration() / 4);
        EXPECT_GT(choice.shown(), 0.2);
        EXPECT_LT(choice.shown(), 0.8);
        const QImage between = choice.grab().toImage();
        spring->setCurrentTime(spring->duration());
        EXPECT_EQ(spring->state(), QAbstractAnimation::Stopped);
        EXPECT_EQ(choice.shown(), on ? 1 : 0);
        const QImage to = choice.grab().toImage();
        EXPECT_NE(between, from);
        EXPECT_NE(between, to);
        EXPECT_NE(to, from);
    }
    EXPECT_EQ(choice.grab().toImage(), off);

    choice.setOn(true);
    spring->pause();
    spring->setCurrentTime(spring->duration() / 4);
    const double reached = choice.shown();
    choice.setOn(false);
    EXPECT_EQ(spring->startValue().toDouble(), reached);
    EXPECT_EQ(spring->endValue().toDouble(), 0);

    setAnimationsEnabled(false);
    choice.setOn(true);
    EXPECT_EQ(spring->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(choice.shown(), 1);
    choice.setOn(false);
    EXPECT_EQ(choice.grab().toImage(), off);
    setAnimationsEnabled(true);
}

TEST(OnboardingControlsTest, AStepperIsOneSpinBoxReadByItsLabel) {
    std::vector<std::int64_t> seen;
    OnboardingStepper stepper(
        4, 1, 6, [](std::int64_t v) { return QStringLiteral("%1 hours").arg(v); },
        [&](std::int64_t v) { seen.push_back(v); });
    stepper.show();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&stepper);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::SpinBox);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("4 hours"));
    EXPECT_EQ(read->childCount(), 0) << "not a minus and a plus";
    QAccessibleValueInterface* value = read->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toLongLong(), 4);
    EXPECT_EQ(value->minimumValue().toLongLong(), 1);
    EXPECT_EQ(value->maximumValue().toLongLong(), 6);

    QAccessibleActionInterface* actions = read->actionInterface();
    ASSERT_NE(actions, nullptr);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("5 hours"));
    value->setCurrentValue(99);
    EXPECT_EQ(stepper.value(), 6) << "kept in range";
    actions->doAction(QAccessibleActionInterface::increaseAction());
    value->setCurrentValue(-3);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(value->currentValue().toLongLong(), 1);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{5, 6, 1}));

    // Its own keys, once it has the focus.
    stepper.setFocus();
    QTest::keyClick(&stepper, Qt::Key_Up);
    QTest::keyClick(&stepper, Qt::Key_Right);
    QTest::keyClick(&stepper, Qt::Key_Down);
    EXPECT_EQ(stepper.value(), 2);
}

TEST(OnboardingControlsTest, TheLogoGrowsWhileItFadesIn) {
    for (const bool animates : {true, false}) {
        SCOPED_TRACE(animates ? "animated" : "still");
        setAnimationsEnabled(animates);
        OnboardingLogoArrival logo;
        EXPECT_EQ(logo.progress(), 0);
        EXPECT_DOUBLE_EQ(logo.scale(), 0.92);
        logo.show();
        if (animates) {
            EXPECT_LT(logo.progress(), 1) << "it arrives over 0.8 s";
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return logo.progress() == 1; }, 10000));
        EXPECT_DOUBLE_EQ(logo.scale(), 1);
    }
    setAnimationsEnabled(true);
}

// An Arabic line runs right to left even when it begins with a Latin name
// (the figures' source line names its publisher first): the name is
// isolated, so the line's direction comes from its Arabic words.
TEST(OnboardingScreensTest, EveryArabicLineRunsRightToLeft) {
    const auto arabic =
        loadTextTable(resourceDirectory(), AppLanguage::Choice::arabic, QStringLiteral("Onboarding"));
    ASSERT_TRUE(arabic);
    static const QRegularExpression arabicLetter(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
    static const QRegularExpression placeholder(QStringLiteral("%(\\d\\$)?(@|lld)"));
    int lines = 0;
    for (const auto& [key, entry] : arabic->entries()) {
        QStringList wordings{entry.text};
        for (const auto& [category, form] : entry.plural) {
            wordings << form;
        }
        for (QString wording : wordings) {
            // A value takes a place of its own in the line, as the lookup isolates it.
            wording.replace(placeholder, QStringLiteral("\u20681\u2069"));
            if (!wording.contains(arabicLetter)) {
                continue;
            }
            ++lines;
            EXPECT_TRUE(wording.isRightToLeft()) << key.toStdString() << " → " << wording.toStdString();
        }
    }
    EXPECT_GT(lines, 100);

    testing::LanguageScope scope(AppLanguage::Choice::arabic);
    std::unique_ptr<QWidget> screen(figureScreen(OnboardingFigure::firstSeen(), QStringLiteral("سطر")));
    int labels = 0;
    for (const QLabel* label : screen->findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("Common Sense Media"))) {
            ++labels;
            EXPECT_TRUE(label->text().isRightToLeft()) << label->text().toStdString();
        }
    }
    EXPECT_EQ(labels, 1) << "the source line";
}

TEST(OnboardingScreensTest, TheSerifFaceFallsBackToTheSystemFont) {
    EXPECT_FALSE(registerSerifFontFile("/nonexistent/InstrumentSerif-Regular.ttf"));
    {
        testing::LanguageScope english(AppLanguage::Choice::english);
        ASSERT_TRUE(registerSerifFont()) << "the face ships with the app";
        EXPECT_EQ(serifFont(88).family(), QStringLiteral("Instrument Serif"));
        EXPECT_EQ(serifFont(88).pixelSize(), 88);
    }
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    const QFont font = serifFont(100);
    EXPECT_NE(font.family(), QStringLiteral("Instrument Serif"));
    EXPECT_EQ(font.pixelSize(), 62);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_EQ(serifFontAnyLanguage(92).family(), QStringLiteral("Instrument Serif"));
}

} // namespace
} // namespace halvenmoor
