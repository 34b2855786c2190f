// The try-it step for real: the test program starts itself again as the app
// (HalvenmoorApp, exactly as its main builds it, offscreen, in a temporary
// home, seeing only the processes this test started), resumed at the plan
// step. The home's only browser is a Chromium whose desktop entry starts a
// headless Chromium with the companion extension, connected the way the
// connect action does. The flow turns the plan on, "Open" opens the sample
// site in that browser through its desktop entry, the browser lands on the
// app's block page, the step says "It works." and offers "Continue", and once
// the flow ends the guided tour starts over Home.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/onboarding/OnboardingButton.h"
#include "Halvenmoor/onboarding/OnboardingModel.h"
#include "Halvenmoor/onboarding/OnboardingQuestion.h"
#include "Halvenmoor/onboarding/OnboardingView.h"
#include "Halvenmoor/onboarding/ScreenPieces.h"
#include "Halvenmoor/shell/AppSection.h"
#include "Halvenmoor/shell/HalvenmoorApp.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/shell/RootView.h"
#include "Halvenmoor/tour/TourModel.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "HalvenmoorCore/model/OnboardingAnswers.h"
#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/SecureWrite.h"
#include "platform/browser/NativeHostInstaller.h"
#include "platform/desktop/UserDefaults.h"
#include "tests/support/AppHome.h"
#include "tests/support/ChildModes.h"
#include "tests/support/HeadlessChromium.h"
#include "tests/support/LaunchedApp.h"
#include "tests/support/OwnProcessView.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/TempFolder.h"

#if !defined(HALVENMOOR_BRIDGE_PATH) || !defined(HALVENMOOR_SOURCE_DIR)
#error "The try-it end-to-end test needs the bridge and the source folder."
#endif

namespace halvenmoor {
namespace {

constexpr const char* tryItAppMode = "--try-it-app";
constexpr int deadline = 10000;
// Finding the home's browsers, starting one with its extension and its bridge, and the block page's
// round trip, take far longer than a widget's update on a busy machine.
constexpr int browserDeadline = 120000;

// ---- The app side ------------------------------------------------------------

QAbstractButton* visibleButton(QWidget& window, const QString& name) {
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->isEnabled() &&
            (button->accessibleName() == name || button->text() == name)) {
            return button;
        }
    }
    return nullptr;
}

// Presses the bottom bar's button once it reads `label`.
bool pressFooter(OnboardingView& view, const QString& label) {
    OnboardingButton* footer = view.footerButton();
    if (!testing::childCheck(
            QTest::qWaitFor(
                [&] { return footer->isVisible() && footer->isEnabled() && footer->text() == label; },
                deadline),
            qPrintable(QStringLiteral("the bar offers \"%1\"").arg(label)))) {
        return false;
    }
    QTest::mouseClick(footer, Qt::LeftButton);
    return true;
}

bool atStep(OnboardingView& view, OnboardingStep step) {
    return testing::childCheck(QTest::qWaitFor([&] { return view.model().step() == step; }, deadline),
                               rawValue(step).data());
}

// The title the visible question shows.
QString questionTitle(OnboardingView& view) {
    for (OnboardingQuestion* question : view.findChildren<OnboardingQuestion*>()) {
        if (question->isVisible()) {
            return question->titleLabel()->text();
        }
    }
    return {};
}

bool walk(MainWindow& window) {
    OnboardingView* view = nullptr;
    if (!testing::childCheck(
            QTest::qWaitFor([&] { return (view = window.findChild<OnboardingView*>()) != nullptr; },
                            deadline),
            "the onboarding shown") ||
        !atStep(*view, OnboardingStep::plan) || !pressFooter(*view, QStringLiteral("Turn on my plan")) ||
        !atStep(*view, OnboardingStep::demo) || !pressFooter(*view, QStringLiteral("Skip")) ||
        !atStep(*view, OnboardingStep::shield) || !pressFooter(*view, QStringLiteral("Continue")) ||
        !atStep(*view, OnboardingStep::tryIt)) {
        return false;
    }
    const auto host = view->model().demoHost();
    if (!testing::childCheck(host.has_value(), "a sample site")) {
        return false;
    }
    // The browser is found among the home's applications off the main thread.
    const QString open = QStringLiteral("Open ") + QString::fromStdString(*host);
    QAbstractButton* button = nullptr;
    if (!testing::childCheck(QTest::qWaitFor([&] { return (button = visibleButton(*view, open)) != nullptr; },
                                             browserDeadline),
                             "the open button") ||
        !testing::childCheck(questionTitle(*view) == onboardingText(QStringLiteral("Now on your Mac.")),
                             "the connected title") ||
        !testing::childCheck(view->footerButton()->text() == QStringLiteral("Skip the test"),
                             "the test can be skipped")) {
        return false;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    if (!testing::childCheck(
            QTest::qWaitFor([&] { return view->model().flow().sawBlock(); }, browserDeadline),
            "the block page served") ||
        !testing::childCheck(
            QTest::qWaitFor(
                [&] { return questionTitle(*view) == onboardingText(QStringLiteral("It works.")); },
                deadline),
            "\"It works.\"") ||
        !pressFooter(*view, QStringLiteral("Continue")) || !atStep(*view, OnboardingStep::done)) {
        return false;
    }
    QAbstractButton* finish = nullptr;
    if (!testing::childCheck(
            QTest::qWaitFor(
                [&] { return (finish = visibleButton(*view, QStringLiteral("Continue"))) != nullptr; },
                deadline),
            "the all-set screen")) {
        return false;
    }
    QTest::mouseClick(finish, Qt::LeftButton);

    // The window turns to the app, and the tour starts once, over Home.
    RootView* root = nullptr;
    return testing::childCheck(
               QTest::qWaitFor([&] { return (root = window.findChild<RootView*>()) != nullptr; }, deadline),
               "the app shown") &&
           testing::childCheck(userDefaults().value(QStringLiteral("onboardingComplete")).toBool(),
                               "the onboarding done") &&
           testing::childCheck(
               QTest::qWaitFor([&] { return TourModel::shared().step() == TourStep::home; }, deadline),
               "the tour started") &&
           testing::childCheck(root->selection() == AppSection::home, "over Home");
}

int runTryItApp(int argc, char** argv) {
    // Someone who chose their pulls and reason, and quit at the plan.
    OnboardingAnswers answers;
    answers.pulls = {OnboardingPull::social};
    userDefaults().setValue(QStringLiteral("onboardingAnswersV2"),
                            QByteArray::fromStdString(writeJson(toJson(answers, JsonCodec::iso()))));
    userDefaults().setValue(QStringLiteral("onboardingStepV2"), QStringLiteral("plan"));
    userDefaults().setValue(QStringLiteral("browserConnected.org.chromium.Chromium"), true);
    userDefaults().sync();
    QApplication application(argc, argv);
    HalvenmoorApp::setUpApplication();
    bool passed = false;
    {
        HalvenmoorApp app(false);
        testing::launch(app);
        MainWindow* window = app.mainWindow();
        passed =
            testing::childCheck(window != nullptr, "the main window built") &&
            testing::childCheck(QTest::qWaitForWindowExposed(window, deadline), "the main window shown") &&
            walk(*window);
    }
    return passed ? 0 : 1;
}

const bool tryItRegistered = testing::registerChildMode(tryItAppMode, runTryItApp);

// ---- The test side -------------------------------------------------------------

const std::filesystem::path extension =
    std::filesystem::path(HALVENMOOR_SOURCE_DIR) / "browser-extension" / "chromium";

class OnboardingTryItEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tryItRegistered);
        HALVENMOOR_REQUIRE_OWN_PROCESS_VIEW();
        for (const char* folder : {"config", "data/applications", "none", "run"}) {
            std::filesystem::create_directories(home_ / folder);
        }
        std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);
    }

    // The browser the app started ends with its helpers and its bridge.
    void TearDown() override {
        const std::string text = testing::fileContents(home_ / "browser.pid");
        const pid_t group = static_cast<pid_t>(std::atol(text.c_str()));
        if (group <= 1) {
            return;
        }
        ::kill(-group, SIGTERM);
        if (!testing::eventually([&] { return ::kill(-group, 0) != 0 && errno == ESRCH; },
                                 std::chrono::seconds(10))) {
            ::kill(-group, SIGKILL);
        }
    }

    // The home's one browser: Chromium, whose desktop entry starts a
    // headless Chromium with the extension in a profile of the home, which
    // the bridge's host manifest was written into; it resolves no name but
    // loopback, so nothing leaves the machine.
    void installBrowser() {
        const NativeHostInstaller installer(
            {home_.path(), home_ / "config", HALVENMOOR_BRIDGE_PATH, extension});
        const auto connected = installer.connect("org.chromium.Chromium");
        ASSERT_TRUE(connected && !connected->error);
        // The extension allowed in private windows, as the user allows it on
        // the browser's extensions page: a lock starts only then.
        ASSERT_TRUE(testing::HeadlessChromium::allowInPrivateWindows(
            home_ / "config" / "chromium", std::string(NativeHostInstaller::chromiumExtensionID)));
        std::string switches;
        const std::vector<std::string> arguments{"--headless=new",
                                                 "--user-data-dir=" +
                                                     (home_ / "config" / "chromium").string(),
                                                 "--load-extension=" + extension.string(),
                                                 "--no-first-run",
                                                 "--no-default-browser-check",
                                                 "--disable-gpu",
                                                 "--disable-background-networking",
                                                 "--disable-component-update",
                                                 "--disable-sync",
                                                 "--password-store=basic",
                                                 "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"};
        for (const std::string& argument : arguments) {
            switches += " '" + argument + "'";
        }
        // Chromium's sandbox refuses to run as root, as CI does.
        if (::geteuid() == 0) {
            switches += " --no-sandbox";
        }
        const auto wrapper = home_ / "headless-chromium";
        testing::writeExecutable(wrapper, "#!/bin/sh\n"
                                          "echo $$ > '" +
                                              (home_ / "browser.pid").string() +
                                              "'\n"
                                              // Its single-instance socket's folder, which a
                                              // browser ended by a signal leaves behind.
                                              "export TMPDIR='" +
                                              home_.path().string() +
                                              "'\n"
                                              "exec '" +
                                              testing::HeadlessChromium::program()->string() + "'" +
                                              switches + " \"$@\" 2>'" + (home_ / "chromium.log").string() +
                                              "'\n");
        ASSERT_FALSE(writeSecurely("[Desktop Entry]\n"
                                   "Type=Application\n"
                                   "Name=Chromium\n"
                                   "Exec=" +
                                       wrapper.string() +
                                       " %U\n"
                                       "Categories=Network;WebBrowser;\n"
                                       "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n",
                                   home_ / "data" / "applications" / "chromium.desktop"));
    }

    // Runs the app once in the test's home; its exit code, -1 when it didn't end.
    int runTryItApp() {
        QProcessEnvironment environment = testing::appHomeEnvironment(home_.path());
        // The app sees this test's processes only: never the browsers the
        // user or another test runs beside it.
        environment.insert(QStringLiteral("HALVENMOOR_PROCESS_SCOPE"), QString::number(::getpid()));
        return testing::runToItsEnd(QString::fromStdString(testing::testProgram()),
                                    {QString::fromLatin1(tryItAppMode)}, environment,
                                    std::chrono::seconds(240))
            .exitCode;
    }

    testing::TempFolder home_;
};

TEST_F(OnboardingTryItEndToEndTest, OpenShowsTheBlockPageInTheConnectedBrowserAndTheTourFollows) {
    HALVENMOOR_REQUIRE_CHROMIUM();
    installBrowser();
    EXPECT_EQ(runTryItApp(), 0) << testing::fileContents(home_ / "chromium.log");
    EXPECT_TRUE(std::filesystem::exists(home_ / "browser.pid"))
        << "the browser started from its desktop entry";
}

} // namespace
} // namespace halvenmoor
