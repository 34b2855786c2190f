// The island in the running app: the test program starts itself again as the
// app (HalvenmoorApp, exactly as its main builds it, offscreen, in a
// temporary home whose daemon state holds a running session and whose
// settings let a drawn notch show everything). The island's window comes up
// at the top centre of the screen, 640 × 320, asks for no focus, and
// counts the session down; the switch in the settings page hides it and
// shows it again while the app runs on.
//
// An offscreen window can't be seen from another process, so the checks run
// inside the app's process; what they read is what the app built.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>

#include "Halvenmoor/notch/IslandWidgets.h"
#include "Halvenmoor/notch/NotchController.h"
#include "Halvenmoor/notch/NotchSection.h"
#include "Halvenmoor/shell/AppEnvironment.h"
#include "Halvenmoor/shell/AppSection.h"
#include "Halvenmoor/shell/HalvenmoorApp.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/shell/RootView.h"
#include "Halvenmoor/ui/ToggleRow.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/support/AppHome.h"
#include "tests/support/ChildModes.h"
#include "tests/support/LaunchedApp.h"
#include "tests/support/OwnProcessView.h"
#include "tests/support/RunningSession.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;

constexpr const char* notchAppMode = "--notch-app";
// The session the app finds running when it starts.
constexpr double sessionSeconds = 600;

// ---- The app side ------------------------------------------------------------

bool islandShown(const NotchController& controller) {
    const NotchWindow* window = controller.window();
    return window != nullptr && window->isVisible() && window->view() != nullptr;
}

// The island's one clock while it shows the compact session row.
IslandCountdown* sessionClock(const NotchController& controller) {
    if (!islandShown(controller) || controller.window()->view()->mode().kind != NotchMode::Kind::session) {
        return nullptr;
    }
    const auto clocks = controller.window()->view()->findChildren<IslandCountdown*>();
    return clocks.size() == 1 ? clocks.front() : nullptr;
}

bool islandFollowsTheApp(HalvenmoorApp& app) {
    NotchController* controller = app.env().notchController();
    if (!testing::childCheck(controller != nullptr, "the island's controller started")) {
        return false;
    }
    IslandCountdown* clock = nullptr;
    if (!testing::childCheck(
            testing::waitUntil([&] { return (clock = sessionClock(*controller)) != nullptr; }, 30s),
            "the island shows the running session")) {
        return false;
    }
    NotchWindow& window = *controller->window();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const Qt::WindowFlags flags = window.windowFlags();
    // Minutes and seconds of the ten-minute session, however long the app took to start.
    const QRegularExpression sessionLeft(QStringLiteral("^(0[0-9]:[0-5][0-9]|10:00)$"));
    const QString first = clock->text();
    if (!testing::childCheck(window.size() == QSize(640, 320), "640 × 320") ||
        !testing::childCheck(window.y() == screen.top() &&
                                 window.x() == qRound(QRectF(screen).center().x() - 320),
                             "at the top centre of the screen") ||
        // The offscreen platform hands the focus to every window it shows,
        // whatever the window asks; so this checks what the island asks of
        // the window system, and that nothing in it holds the keyboard.
        !testing::childCheck(flags.testFlag(Qt::WindowDoesNotAcceptFocus) && flags.testFlag(Qt::Tool) &&
                                 flags.testFlag(Qt::WindowStaysOnTopHint) &&
                                 window.testAttribute(Qt::WA_ShowWithoutActivating) &&
                                 window.testAttribute(Qt::WA_X11DoNotAcceptFocus) &&
                                 window.focusPolicy() == Qt::NoFocus,
                             "a tool window above the others that asks for no focus") ||
        !testing::childCheck(QApplication::focusWidget() == nullptr ||
                                 !window.isAncestorOf(QApplication::focusWidget()),
                             "nothing in it holds the keyboard") ||
        !testing::childCheck(sessionLeft.match(first).hasMatch(), "the session's time left on its clock") ||
        !testing::childCheck(testing::waitUntil([&] { return clock->text() != first; }, 10s) &&
                                 sessionLeft.match(clock->text()).hasMatch(),
                             "the clock counts down")) {
        return false;
    }

    // The switch in the settings page, as the user flips it.
    MainWindow* main = app.mainWindow();
    RootView* root = main ? main->findChild<RootView*>() : nullptr;
    if (!testing::childCheck(root != nullptr, "the main window's root view")) {
        return false;
    }
    root->navigation().select(AppSection::settings);
    NotchSection* section = nullptr;
    if (!testing::childCheck(
            testing::waitUntil([&] { return (section = root->findChild<NotchSection*>()) != nullptr; }, 20s),
            "the island's section in Settings") ||
        !testing::childCheck(section->enabledRow()->isEnabled(), "its switch may be flipped")) {
        return false;
    }
    section->enabledRow()->request(false);
    if (!testing::childCheck(testing::waitUntil([&] { return controller->window() == nullptr; }, 10s),
                             "switched off: hidden")) {
        return false;
    }
    section->enabledRow()->request(true);
    return testing::childCheck(testing::waitUntil([&] { return sessionClock(*controller) != nullptr; }, 10s),
                               "switched on again: the session shows without a restart");
}

int runNotchApp(int argc, char** argv) {
    QApplication application(argc, argv);
    HalvenmoorApp::setUpApplication();
    bool passed = false;
    {
        HalvenmoorApp app(false);
        testing::launch(app);
        passed = islandFollowsTheApp(app);
    }
    return passed ? 0 : 1;
}

const bool notchRegistered = testing::registerChildMode(notchAppMode, runNotchApp);

// ---- The test side -------------------------------------------------------------

class NotchEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HALVENMOOR_REQUIRE_OWN_PROCESS_VIEW();
        ASSERT_TRUE(notchRegistered);
        for (const char* folder : {"config", "data/Halvenmoor", "none", "run"}) {
            std::filesystem::create_directories(home_ / folder);
        }
        std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);
        // Past the first run; no screen here has a camera notch, so the
        // drawn one is let show the session. The one-time tip has been seen.
        testing::writePastFirstRun(home_.path());
        std::ofstream(home_ / "config" / "Halvenmoor" / "Halvenmoor.conf", std::ios::app)
            << "notchOnAnyDisplay=true\nnotchTipShown=true\n";
        Block block;
        block.id = Uuid::random();
        block.name = "Deep work";
        ASSERT_FALSE(
            testing::writeRunningSession(block, sessionSeconds, home_ / "data/Halvenmoor/state.json"));
    }

    // Runs the app to its end; its exit code, -1 when it didn't end.
    int runNotchApp() {
        return testing::runToItsEnd(QString::fromStdString(testing::testProgram()),
                                    {QString::fromLatin1(notchAppMode)},
                                    testing::appHomeEnvironment(home_.path()), std::chrono::seconds(120))
            .exitCode;
    }

    testing::TempFolder home_;
};

TEST_F(NotchEndToEndTest, TheIslandCountsTheSessionDownAtTheTopCentreUntilSwitchedOff) {
    EXPECT_EQ(runNotchApp(), 0);
}

} // namespace
} // namespace halvenmoor
