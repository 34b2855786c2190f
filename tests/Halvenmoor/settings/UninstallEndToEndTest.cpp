// Uninstalling an installed copy, end to end. The test installs the build
// into a temporary home with `cmake --install` and puts itself in the tree as
// its app, so that it runs as the installed copy (HalvenmoorApp, exactly as
// main builds it) and presses the real widgets. While a firm session runs,
// the settings page offers no way to uninstall and the uninstaller refuses
// with nothing changed; once the session has ended, the page's button and
// its confirmation remove the copy and everything of the app's, and the app
// quits.

#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "Halvenmoor/look/AppLook.h"
#include "Halvenmoor/sessions/NowView.h"
#include "Halvenmoor/sessions/NowViewModel.h"
#include "Halvenmoor/settings/UninstallSection.h"
#include "Halvenmoor/settings/Uninstaller.h"
#include "Halvenmoor/shell/AppEnvironment.h"
#include "Halvenmoor/shell/HalvenmoorApp.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/support/ChildModes.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/OwnProcessView.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* appMode = "--uninstall-app";

// ---- The app side ------------------------------------------------------------

bool check(bool condition, const std::string& what) {
    std::fprintf(stderr, "[uninstall app] %s: %s\n", what.c_str(), condition ? "yes" : "NO");
    return condition;
}

bool sessionRuns(AppEnvironment& env) {
    return env.monitor().state().activeSession.has_value();
}

bool firmStep(AppEnvironment& env, NowViewModel& model, UninstallSection& section) {
    Block block;
    block.id = Uuid::random();
    block.name = "Sleeper";
    block.apps.push_back(AppRule{"org.example.Sleeper", "Sleeper", std::nullopt});
    if (!check(env.blocks().save(block, false, false), "block stored")) {
        return false;
    }
    model.setSelectedBlockID(block.id);
    model.setTier(Tier::firm);
    model.setDuration(600);
    model.start();
    if (!check(test::waitUntil([&] { return sessionRuns(env) && !model.isBusy(); }, 20s) && !model.error(),
               "firm session started")) {
        return false;
    }
    section.refresh();
    section.confirm();
    if (!check(!section.button()->isEnabled(), "no uninstall button while it runs") ||
        !check(section.confirmation() == nullptr, "no confirmation either")) {
        return false;
    }
    // The uninstaller itself refuses too, whoever asks it.
    std::optional<bool> answer;
    env.uninstaller().uninstall([&answer](bool removed) { answer = removed; });
    return check(test::waitUntil([&] { return answer.has_value(); }, 30s) && !*answer,
                 "the uninstaller refuses");
}

bool endStep(AppEnvironment& env, NowViewModel& model, UninstallSection& section) {
    if (!check(test::waitUntil([&] { return sessionRuns(env); }, 20s), "the firm session still runs")) {
        return false;
    }
    model.requestEnd();
    if (!check(test::waitUntil([&] { return model.challenge().has_value(); }, 20s), "early end answered") ||
        !check(std::holds_alternative<EndChallenge::Firm>(model.challenge()->value), "a text to type")) {
        return false;
    }
    model.setTyped(QString::fromStdString(std::get<EndChallenge::Firm>(model.challenge()->value).typed));
    model.submitTyped();
    if (!check(test::waitUntil([&] { return !sessionRuns(env); }, 20s), "session ended")) {
        return false;
    }
    if (!check(test::waitUntil(
                   [&] {
                       section.refresh();
                       return section.button()->isEnabled();
                   },
                   20s),
               "the uninstall button is offered")) {
        return false;
    }
    section.button()->click();
    QMessageBox* confirmation = section.confirmation();
    if (!check(confirmation != nullptr, "the confirmation shows")) {
        return false;
    }
    QAbstractButton* uninstall = nullptr;
    for (QAbstractButton* button : confirmation->buttons()) {
        if (confirmation->buttonRole(button) == QMessageBox::DestructiveRole) {
            uninstall = button;
        }
    }
    if (!check(uninstall != nullptr, "\"Uninstall\" in it")) {
        return false;
    }
    uninstall->click();
    return true;
}

int runApp(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    const std::string step = argv[2];
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Halvenmoor"));
    QApplication::setQuitOnLastWindowClosed(false);
    installAppLook();
    bool passed = false;
    int code = 1;
    {
        HalvenmoorApp app(false);
        app.makeScenes();
        app.delegate().applicationDidFinishLaunching();
        AppEnvironment& env = app.env();
        MainWindow* main = app.mainWindow();
        QTimer::singleShot(0, &application, [&] {
            NowView* now = main != nullptr ? main->findChild<NowView*>() : nullptr;
            auto* section = main != nullptr ? main->findChild<UninstallSection*>() : nullptr;
            if (check(now != nullptr, "Sessions screen built") &&
                check(section != nullptr, "Uninstall shown") &&
                check(test::waitUntil([&] { return env.monitor().reachable(); }, 20s), "daemon reachable")) {
                passed = step == "firm" ? firmStep(env, now->model(), *section)
                                        : endStep(env, now->model(), *section);
            }
            if (!passed || step == "firm") {
                QCoreApplication::exit(passed ? 0 : 1);
                return;
            }
            // Uninstalling ends with the app quitting.
            QTimer::singleShot(120s, &application, [] {
                check(false, "quit after uninstalling");
                QCoreApplication::exit(3);
            });
        });
        code = application.exec();
    }
    return passed && code == 0 ? 0 : 1;
}

const bool registered = test::registerChildMode(appMode, runApp);

// ---- The test side -------------------------------------------------------------

class UninstallEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(registered);
        HALVENMOOR_REQUIRE_OWN_PROCESS_VIEW();
        for (const char* folder : {"config", "data", "none", "run"}) {
            fs::create_directories(home_ / folder);
        }
        fs::permissions(home_ / "run", fs::perms::owner_all);
    }

    fs::path tree() const { return home_ / ".local/opt/halvenmoor"; }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            environment.remove(QLatin1String(name));
        }
        const auto path = [this](const char* relative) {
            return QString::fromStdString((home_ / relative).string());
        };
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(home_.path().string()));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), path("none"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/bus"));
        return environment;
    }

    int run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        if (!process.waitForStarted(10000) || !process.waitForFinished(180000) ||
            process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            process.waitForFinished(10000);
            return -1;
        }
        return process.exitCode();
    }

    testing::TempFolder home_;
};

TEST_F(UninstallEndToEndTest, AFirmSessionRefusesThenTheButtonRemovesEverythingAndQuits) {
    const fs::path build = fs::path(HALVENMOOR_APP_PATH).parent_path().parent_path();
    ASSERT_EQ(
        run(QStringLiteral("cmake"), {QStringLiteral("--install"), QString::fromStdString(build.string()),
                                      QStringLiteral("--prefix"), QString::fromStdString(tree().string())}),
        0);
    const fs::path command = home_ / ".local/bin/halvenmoor";
    const fs::path entry = home_ / "data/applications/com.halvenmoor.app.desktop";
    ASSERT_EQ(fs::read_symlink(command), tree() / "bin/Halvenmoor");
    ASSERT_TRUE(fs::is_symlink(entry));
    // The test program takes the app's place in the tree, to run as the installed copy.
    fs::copy_file(test::testProgram(), tree() / "bin/Halvenmoor", fs::copy_options::overwrite_existing);
    const QString app = QString::fromStdString((tree() / "bin/Halvenmoor").string());

    const auto before = testing::snapshotOf(tree());
    ASSERT_EQ(run(app, {QString::fromLatin1(appMode), QStringLiteral("firm")}), 0);
    const fs::path data = home_ / "data/Halvenmoor";
    EXPECT_EQ(testing::snapshotOf(tree()), before);
    EXPECT_TRUE(fs::exists(data / "blocks.json") || !testing::folderNames(data).empty());
    EXPECT_TRUE(fs::is_symlink(command));

    ASSERT_EQ(run(app, {QString::fromLatin1(appMode), QStringLiteral("end")}), 0);
    // Nothing of the app's is left: the tree went to the Trash, and the
    // links, the data and the settings are gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree())));
    EXPECT_TRUE(fs::exists(home_ / "data/Trash/files/halvenmoor/install-manifest.json"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(command)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(home_ / ".local/bin/halvenmoor-mcp")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(entry)));
    EXPECT_FALSE(fs::exists(data));
    for (const auto& file : fs::recursive_directory_iterator(home_ / "config")) {
        if (file.is_regular_file()) {
            EXPECT_EQ(file.path().string().find("alvenmoor"), std::string::npos) << file.path();
        }
    }
}

} // namespace
} // namespace halvenmoor
