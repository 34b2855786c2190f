// The guided tour in the running app: the test program starts itself again as
// the app (HalvenmoorApp, exactly as its main builds it, with its window shown
// offscreen and a temporary home). On a first run the tour starts by itself
// at Home, the keys walk it through every step while the window's section
// follows, and its end brings back the section the user had. In Arabic the
// arrows are swapped. A second run of the same home shows no tour until the
// user takes it again from Settings.

#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/shell/AppSection.h"
#include "Halvenmoor/shell/HalvenmoorApp.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/shell/RootView.h"
#include "Halvenmoor/tour/TourModel.h"
#include "Halvenmoor/tour/TourSettingsSection.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "platform/desktop/UserDefaults.h"
#include "tests/support/AppHome.h"
#include "tests/support/ChildModes.h"
#include "tests/support/LaunchedApp.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

constexpr const char* tourAppMode = "--tour-app";
constexpr int deadline = 10000;

// ---- The app side ------------------------------------------------------------

// The section the window shows for each step, in tour order.
constexpr std::array<AppSection, 7> sectionOfStep{
    AppSection::home,      AppSection::blocks, AppSection::blocks, AppSection::now,
    AppSection::schedules, AppSection::home,   AppSection::history};

bool shows(RootView& root, TourStep step) {
    return TourModel::shared().step() == step &&
           root.selection() == sectionOfStep[static_cast<std::size_t>(tourStepRaw(step))];
}

// The first run: the tour starts by itself, the keys walk it to its end,
// and the user's section comes back.
bool firstRun(QWidget& window, RootView& root, bool rightToLeft) {
    const TourModel& tour = TourModel::shared();
    const AppSection before = root.selection();
    if (!testing::childCheck(before == AppSection::schedules, "the user's section shown") ||
        !testing::childCheck(QTest::qWaitFor([&] { return tour.step().has_value(); }, deadline),
                             "the tour started") ||
        !testing::childCheck(shows(root, TourStep::home), "at Home") ||
        !testing::childCheck(userDefaults().value(QStringLiteral("tourSeen")).toBool(), "noted as seen") ||
        !testing::childCheck(root.tourOverlay() != nullptr, "the overlay over the window") ||
        !testing::childCheck(!root.shortcutsEnabled(), "the sidebar's shortcuts off") ||
        !testing::childCheck(window.isRightToLeft() == rightToLeft, "the window's direction")) {
        return false;
    }
    window.activateWindow();
    if (!testing::childCheck(QTest::qWaitForWindowActive(&window, deadline), "the window active")) {
        return false;
    }
    // The next step lies to the right in English and to the left in Arabic.
    const Qt::Key forward = rightToLeft ? Qt::Key_Left : Qt::Key_Right;
    const Qt::Key backward = rightToLeft ? Qt::Key_Right : Qt::Key_Left;
    QTest::keyClick(&window, backward);
    if (!testing::childCheck(shows(root, TourStep::home), "nothing before Home")) {
        return false;
    }
    for (const TourStep step : allTourSteps) {
        if (step == TourStep::home) {
            continue;
        }
        QTest::keyClick(&window, forward);
        if (!testing::childCheck(shows(root, step), "the next step and its section")) {
            return false;
        }
    }
    QTest::keyClick(&window, backward);
    if (!testing::childCheck(shows(root, TourStep::browsers), "back a step")) {
        return false;
    }
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::keyClick(&window, forward);
    return testing::childCheck(!tour.step().has_value(), "the tour ended past its last step") &&
           testing::childCheck(root.selection() == before, "the user's section again") &&
           testing::childCheck(root.shortcutsEnabled(), "the sidebar's shortcuts back") &&
           testing::childCheck(QTest::qWaitFor([&] { return root.tourOverlay() == nullptr; }, deadline),
                               "the overlay gone");
}

// A later run: the tour was seen, nothing asks for it, so none shows. Taken
// again from Settings, it starts at Home and its end brings back Settings.
bool laterRun(QWidget& window, RootView& root) {
    if (!testing::childCheck(root.tourStartTask() != nullptr && !root.tourStartTask()->isRunning(),
                             "no start waiting") ||
        !testing::childCheck(!TourModel::shared().step().has_value(), "no tour") ||
        !testing::childCheck(root.selection() == AppSection::schedules, "the user's section")) {
        return false;
    }
    root.navigation().select(AppSection::settings);
    auto* section =
        QTest::qWaitFor([&] { return root.findChild<TourSettingsSection*>() != nullptr; }, deadline)
            ? root.findChild<TourSettingsSection*>()
            : nullptr;
    if (!testing::childCheck(section != nullptr, "the tour's row in Settings")) {
        return false;
    }
    section->takeButton()->click();
    if (!testing::childCheck(shows(root, TourStep::home), "taken again from Home")) {
        return false;
    }
    window.activateWindow();
    if (!testing::childCheck(QTest::qWaitForWindowActive(&window, deadline), "the window active")) {
        return false;
    }
    QTest::keyClick(&window, Qt::Key_Escape);
    return testing::childCheck(!TourModel::shared().step().has_value(), "Escape ended it") &&
           testing::childCheck(root.selection() == AppSection::settings, "Settings again");
}

int runTourApp(int argc, char** argv) {
    if (argc < 4) {
        return 2;
    }
    const std::string run = argv[2];
    const std::string language = argv[3];
    // What the user had chosen before: their language and section, with the
    // onboarding just finished (the tour follows it).
    userDefaults().setValue(QStringLiteral("onboardingComplete"), true);
    userDefaults().setValue(QStringLiteral("appLanguage"), QString::fromStdString(language));
    userDefaults().setValue(QStringLiteral("initialSection"), QStringLiteral("schedules"));
    userDefaults().sync();
    QApplication application(argc, argv);
    HalvenmoorApp::setUpApplication();
    bool passed = false;
    {
        HalvenmoorApp app(false);
        testing::launch(app);
        MainWindow* window = app.mainWindow();
        RootView* root = nullptr;
        if (testing::childCheck(window != nullptr, "the main window built") &&
            testing::childCheck(QTest::qWaitForWindowExposed(window, deadline), "the main window shown") &&
            testing::childCheck(
                QTest::qWaitFor([&] { return (root = window->findChild<RootView*>()) != nullptr; }, deadline),
                "the root view shown")) {
            passed = run == "first" ? firstRun(*window, *root, language == "ar") : laterRun(*window, *root);
        }
    }
    return passed ? 0 : 1;
}

const bool tourRegistered = testing::registerChildMode(tourAppMode, runTourApp);

// ---- The test side -------------------------------------------------------------

class TourEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tourRegistered);
        for (const char* folder : {"config", "data", "none", "run"}) {
            std::filesystem::create_directories(home_ / folder);
        }
        std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);
    }

    // Runs the app once in the test's home; its exit code, -1 when it didn't end.
    int runTourApp(const char* run, const char* language) {
        return testing::runToItsEnd(QString::fromStdString(testing::testProgram()),
                                    {QString::fromLatin1(tourAppMode), QString::fromLatin1(run),
                                     QString::fromLatin1(language)},
                                    testing::appHomeEnvironment(home_.path()), std::chrono::seconds(90))
            .exitCode;
    }

    testing::TempFolder home_;
};

TEST_F(TourEndToEndTest, AFirstRunWalksTheTourWithTheKeysAndALaterOneOnlyFromSettings) {
    ASSERT_EQ(runTourApp("first", "en"), 0);
    EXPECT_EQ(runTourApp("later", "en"), 0);
}

TEST_F(TourEndToEndTest, ArabicSwapsTheArrows) {
    ASSERT_EQ(runTourApp("first", "ar"), 0);
}

} // namespace
} // namespace halvenmoor
