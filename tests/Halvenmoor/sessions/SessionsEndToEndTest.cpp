// Sessions started and ended in the running app: the test program starts
// itself again as the app (HalvenmoorApp, exactly as its main builds it,
// with --background and a temporary home) and drives the Sessions screen's
// model inside it. A gentle session closes a running app of its block and
// ends with the hold; a firm session outlives a restart of the app and ends
// early only by its typed text. The test reads history.json afterwards.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Halvenmoor/sessions/ActiveSessionView.h"
#include "Halvenmoor/sessions/HoldToEndButton.h"
#include "Halvenmoor/sessions/NowView.h"
#include "Halvenmoor/sessions/NowViewModel.h"
#include "Halvenmoor/shell/AppEnvironment.h"
#include "Halvenmoor/shell/HalvenmoorApp.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "HalvenmoorCore/support/Json.h"
#include "platform/LaunchMode.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/support/AppHome.h"
#include "tests/support/ChildModes.h"
#include "tests/support/LaunchedApp.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;

constexpr const char* sleeperID = "org.example.Sleeper";
constexpr const char* sessionsAppMode = "--sessions-app";

// ---- The app side ------------------------------------------------------------

std::optional<Block> sleeperBlock(AppEnvironment& env) {
    for (const Block& block : env.blocks().blocks()) {
        if (block.name == "Sleeper") {
            return block;
        }
    }
    Block block;
    block.id = Uuid::random();
    block.name = "Sleeper";
    block.apps.push_back(AppRule{sleeperID, "Sleeper", std::nullopt});
    if (!env.blocks().save(block, false, false)) {
        return std::nullopt;
    }
    return block;
}

bool sessionRuns(AppEnvironment& env) {
    return env.monitor().state().activeSession.has_value();
}

// Starts the sleeper and waits, running the app, until something ends it.
bool sleeperIsClosed() {
    const char* program = std::getenv("HALVENMOOR_TEST_SLEEPER");
    if (program == nullptr) {
        return false;
    }
    char* const arguments[] = {const_cast<char*>(program), const_cast<char*>("600"), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program, nullptr, nullptr, arguments, environ) != 0) {
        return false;
    }
    int status = 0;
    const bool ended = testing::waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30s);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    return ended && WIFSIGNALED(status);
}

bool startSession(AppEnvironment& env, NowViewModel& model, const Block& block, Tier tier) {
    model.setSelectedBlockID(block.id);
    model.setTier(tier);
    model.setDuration(600);
    model.start();
    return testing::waitUntil([&] { return sessionRuns(env) && !model.isBusy(); }, 20s) && !model.error();
}

bool gentleStep(AppEnvironment& env, NowView& now) {
    const auto block = sleeperBlock(env);
    if (!testing::childCheck(block.has_value(), "block stored") ||
        !testing::childCheck(startSession(env, now.model(), *block, Tier::gentle),
                             "gentle session started")) {
        return false;
    }
    if (!testing::childCheck(sleeperIsClosed(), "running app of the block closed")) {
        return false;
    }
    now.refresh();
    HoldToEndButton* hold = now.active() ? now.active()->holdButton() : nullptr;
    if (!testing::childCheck(hold != nullptr, "hold button shown")) {
        return false;
    }
    hold->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(hold, &press);
    // The hold's 300 ticks, without waiting 30 seconds for its timer.
    for (int i = 0; i < 300 && hold->isHolding(); ++i) {
        hold->tick();
    }
    return testing::childCheck(
        testing::waitUntil([&] { return !sessionRuns(env) && !env.history().records().empty(); }, 20s),
        "session ended and kept in the history");
}

bool firmStartStep(AppEnvironment& env, NowView& now) {
    const auto block = sleeperBlock(env);
    return testing::childCheck(block.has_value(), "block found") &&
           testing::childCheck(startSession(env, now.model(), *block, Tier::firm), "firm session started");
}

bool firmAfterRestartStep(AppEnvironment& env, NowView& now) {
    if (!testing::childCheck(testing::waitUntil([&] { return sessionRuns(env); }, 20s) &&
                                 env.monitor().state().activeSession->tier == Tier::firm,
                             "firm session survived the restart")) {
        return false;
    }
    now.refresh();
    if (!testing::childCheck(now.active() && now.active()->holdButton() == nullptr,
                             "no hold for a firm session")) {
        return false;
    }
    NowViewModel& model = now.model();
    model.requestEnd();
    if (!testing::childCheck(testing::waitUntil([&] { return model.challenge().has_value(); }, 20s),
                             "early end answered") ||
        !testing::childCheck(std::holds_alternative<EndChallenge::Firm>(model.challenge()->value),
                             "a text to type") ||
        !testing::childCheck(sessionRuns(env), "still running after the request")) {
        return false;
    }
    const auto text = std::get<EndChallenge::Firm>(model.challenge()->value).typed;
    model.setTyped(QStringLiteral("wrong"));
    model.submitTyped();
    if (!testing::childCheck(testing::waitUntil([&] { return model.typed().isEmpty(); }, 20s) &&
                                 sessionRuns(env) && model.challenge().has_value(),
                             "a wrong text is refused")) {
        return false;
    }
    model.setTyped(QString::fromStdString(text));
    model.submitTyped();
    return testing::childCheck(
        testing::waitUntil([&] { return !sessionRuns(env) && env.history().records().size() == 2; }, 20s),
        "the typed text ended it and the history kept it");
}

int runSessionsApp(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    const std::string step = argv[2];
    QApplication application(argc, argv);
    HalvenmoorApp::setUpApplication();
    bool passed = false;
    {
        HalvenmoorApp app(launchedInBackground());
        testing::launch(app);
        AppEnvironment& env = app.env();
        NowView* now = app.mainWindow() ? app.mainWindow()->findChild<NowView*>() : nullptr;
        if (testing::childCheck(now != nullptr, "Sessions screen built") &&
            testing::childCheck(testing::waitUntil([&] { return env.monitor().reachable(); }, 20s),
                                "daemon reachable")) {
            if (step == "gentle") {
                passed = gentleStep(env, *now);
            } else if (step == "firm-start") {
                passed = firmStartStep(env, *now);
            } else if (step == "firm-restarted") {
                passed = firmAfterRestartStep(env, *now);
            }
        }
    }
    return passed ? 0 : 1;
}

const bool sessionsRegistered = testing::registerChildMode(sessionsAppMode, runSessionsApp);

// ---- The test side -------------------------------------------------------------

class SessionsEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sessionsRegistered);
        sleeper_ = home_.copyProgram("/bin/sleep", "bin/halvenmoor-sleeper");
        // Past the onboarding, so the main window holds the Sessions screen.
        testing::writePastFirstRun(home_.path());
        home_.write("data/applications/org.example.Sleeper.desktop",
                    "[Desktop Entry]\nType=Application\nName=Sleeper\nExec=" + sleeper_.string() + " %U\n");
        std::filesystem::create_directories(home_ / "config");
        std::filesystem::create_directories(home_ / "none");
        std::filesystem::create_directories(home_ / "run");
        std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);
    }

    // Runs one step of the app to its end; its exit code, -1 when it didn't end.
    int runStep(const QString& step) {
        QProcessEnvironment environment = testing::appHomeEnvironment(home_.path());
        environment.insert(QStringLiteral("HALVENMOOR_TEST_SLEEPER"),
                           QString::fromStdString(sleeper_.string()));
        return testing::runToItsEnd(
                   QString::fromStdString(testing::testProgram()),
                   {QString::fromLatin1(sessionsAppMode), step, QStringLiteral("--background")}, environment,
                   std::chrono::seconds(90))
            .exitCode;
    }

    Json history() const { return parseJson(testing::fileContents(home_ / "data/Halvenmoor/history.json")); }

    testing::TempFolder home_;
    std::filesystem::path sleeper_;
};

TEST_F(SessionsEndToEndTest, GentleEndsWithTheHoldAndFirmOutlivesARestart) {
    ASSERT_EQ(runStep(QStringLiteral("gentle")), 0);
    Json records = history();
    ASSERT_TRUE(records.is_array());
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0]["blockName"], "Sleeper");
    EXPECT_EQ(records[0]["tier"], "gentle");
    EXPECT_EQ(records[0]["endedEarly"], true);

    ASSERT_EQ(runStep(QStringLiteral("firm-start")), 0);
    EXPECT_EQ(history().size(), 1U) << "the firm session still runs";
    ASSERT_EQ(runStep(QStringLiteral("firm-restarted")), 0);
    records = history();
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[1]["tier"], "firm");
    EXPECT_EQ(records[1]["endedEarly"], true);
    const auto mode = std::filesystem::status(home_ / "data/Halvenmoor/history.json").permissions();
    EXPECT_EQ(mode & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

} // namespace
} // namespace halvenmoor
