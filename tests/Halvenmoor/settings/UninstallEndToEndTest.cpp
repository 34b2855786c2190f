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
#include <fstream>

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include "Halvenmoor/places/PlacesStore.h"
#include "Halvenmoor/sessions/NowView.h"
#include "Halvenmoor/sessions/NowViewModel.h"
#include "Halvenmoor/settings/UninstallSection.h"
#include "Halvenmoor/settings/Uninstaller.h"
#include "Halvenmoor/shell/AppEnvironment.h"
#include "Halvenmoor/shell/HalvenmoorApp.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/SheetConfirmation.h"
#include "platform/desktop/Keychain.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/support/AppHome.h"
#include "tests/support/ChildModes.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/LaunchedApp.h"
#include "tests/support/OwnProcessView.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* uninstallAppMode = "--uninstall-app";

// ---- The app side ------------------------------------------------------------

// The app's items in the keychain, as the places store keeps them.
constexpr const char* accounts[] = {PlacesStore::keyAccount, PlacesStore::unreadableAccount};

// With a Secret Service to use (the test starts one), both items are there
// before uninstalling and gone after.
bool withKeychain() {
    return std::getenv("HALVENMOOR_E2E_KEYCHAIN") != nullptr;
}

bool storeItems(QObject& context) {
    int stored = 0;
    int answered = 0;
    for (const char* account : accounts) {
        Keychain::shared().save(Bytes{1, 2, 3}, account, &context, [&](bool ok) {
            ++answered;
            stored += ok ? 1 : 0;
        });
    }
    return testing::waitUntil([&] { return answered == 2; }, 30s) && stored == 2;
}

int keychainStep(int argc, char** argv) {
    QApplication application(argc, argv);
    // The keychain works in this session: an item of the test's own goes in
    // and comes back, so finding none of the app's means they are gone.
    std::optional<bool> works;
    Keychain::shared().save(Bytes{9}, "uninstall-test", &application, [&](bool stored) { works = stored; });
    if (!testing::childCheck(testing::waitUntil([&] { return works.has_value(); }, 30s) && *works,
                             "the keychain works")) {
        return 1;
    }
    Keychain::shared().deleteItem("uninstall-test", &application);
    int answered = 0;
    int found = 0;
    for (const char* account : accounts) {
        Keychain::shared().read(account, &application, [&](std::optional<Bytes> value) {
            ++answered;
            found += value ? 1 : 0;
        });
    }
    const bool passed =
        testing::childCheck(testing::waitUntil([&] { return answered == 2; }, 30s), "the keychain answers") &&
        testing::childCheck(found == 0, "no item of the app's is left");
    return passed ? 0 : 1;
}

bool sessionRuns(AppEnvironment& env) {
    return env.monitor().state().activeSession.has_value();
}

bool firmStep(AppEnvironment& env, NowViewModel& model, UninstallSection& section) {
    Block block;
    block.id = Uuid::random();
    block.name = "Sleeper";
    block.apps.push_back(AppRule{"org.example.Sleeper", "Sleeper", std::nullopt});
    if (!testing::childCheck(env.blocks().save(block, false, false), "block stored") ||
        (withKeychain() && !testing::childCheck(storeItems(env), "both keychain items stored"))) {
        return false;
    }
    model.setSelectedBlockID(block.id);
    model.setTier(Tier::firm);
    model.setDuration(600);
    model.start();
    if (!testing::childCheck(testing::waitUntil([&] { return sessionRuns(env) && !model.isBusy(); }, 20s) &&
                                 !model.error(),
                             "firm session started")) {
        return false;
    }
    section.refresh();
    section.confirm();
    if (!testing::childCheck(!section.button()->isEnabled(), "no uninstall button while it runs") ||
        !testing::childCheck(section.confirmation() == nullptr, "no confirmation either")) {
        return false;
    }
    // The uninstaller itself refuses too, whoever asks it.
    std::optional<bool> answer;
    env.uninstaller().uninstall([&answer](bool removed) { answer = removed; });
    return testing::childCheck(testing::waitUntil([&] { return answer.has_value(); }, 30s) && !*answer,
                               "the uninstaller refuses");
}

bool endStep(AppEnvironment& env, NowViewModel& model, UninstallSection& section) {
    if (!testing::childCheck(testing::waitUntil([&] { return sessionRuns(env); }, 20s),
                             "the firm session still runs")) {
        return false;
    }
    model.requestEnd();
    if (!testing::childCheck(testing::waitUntil([&] { return model.challenge().has_value(); }, 20s),
                             "early end answered") ||
        !testing::childCheck(std::holds_alternative<EndChallenge::Firm>(model.challenge()->value),
                             "a text to type")) {
        return false;
    }
    model.setTyped(QString::fromStdString(std::get<EndChallenge::Firm>(model.challenge()->value).typed));
    model.submitTyped();
    if (!testing::childCheck(testing::waitUntil([&] { return !sessionRuns(env); }, 20s), "session ended")) {
        return false;
    }
    if (!testing::childCheck(testing::waitUntil(
                                 [&] {
                                     section.refresh();
                                     return section.button()->isEnabled();
                                 },
                                 20s),
                             "the uninstall button is offered")) {
        return false;
    }
    section.button()->click();
    SheetConfirmation* confirmation = section.confirmation();
    if (!testing::childCheck(confirmation != nullptr, "the confirmation shows")) {
        return false;
    }
    QAbstractButton* uninstall = nullptr;
    for (SheetButton* button : confirmation->buttons()) {
        if (button->text() == QLatin1String("Uninstall")) {
            uninstall = button;
        }
    }
    if (!testing::childCheck(uninstall != nullptr, "\"Uninstall\" in it")) {
        return false;
    }
    uninstall->click();
    return true;
}

int runUninstallApp(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    const std::string step = argv[2];
    if (step == "keychain") {
        return keychainStep(argc, argv);
    }
    QApplication application(argc, argv);
    HalvenmoorApp::setUpApplication();
    bool passed = false;
    int code = 1;
    {
        HalvenmoorApp app(false);
        testing::launch(app);
        AppEnvironment& env = app.env();
        MainWindow* main = app.mainWindow();
        QTimer::singleShot(0, &application, [&] {
            NowView* now = main != nullptr ? main->findChild<NowView*>() : nullptr;
            auto* section = main != nullptr ? main->findChild<UninstallSection*>() : nullptr;
            if (testing::childCheck(now != nullptr, "Sessions screen built") &&
                testing::childCheck(section != nullptr, "Uninstall shown") &&
                testing::childCheck(testing::waitUntil([&] { return env.monitor().reachable(); }, 20s),
                                    "daemon reachable")) {
                passed = step == "firm" ? firmStep(env, now->model(), *section)
                                        : endStep(env, now->model(), *section);
            }
            if (!passed || step == "firm") {
                QCoreApplication::exit(passed ? 0 : 1);
                return;
            }
            // Uninstalling ends with the app quitting.
            QTimer::singleShot(120s, &application, [] {
                testing::childCheck(false, "quit after uninstalling");
                QCoreApplication::exit(3);
            });
        });
        code = application.exec();
    }
    return passed && code == 0 ? 0 : 1;
}

const bool uninstallRegistered = testing::registerChildMode(uninstallAppMode, runUninstallApp);

// ---- The test side -------------------------------------------------------------

class UninstallEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(uninstallRegistered);
        HALVENMOOR_REQUIRE_OWN_PROCESS_VIEW();
        for (const char* folder : {"config", "data", "none", "run"}) {
            fs::create_directories(home_ / folder);
        }
        fs::permissions(home_ / "run", fs::perms::owner_all);
        testing::writePastFirstRun(home_.path());
    }

    fs::path tree() const { return home_ / ".local/opt/halvenmoor"; }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = testing::appHomeEnvironment(home_.path());
        return environment;
    }

    // Runs a program to its end; its exit code, -1 when it didn't end. With
    // `keychain`, inside a D-Bus session of its own with the desktop's
    // Secret Service unlocked in it (the keyring lies in the test's home).
    int run(const QString& program, const QStringList& arguments, bool keychain = false) {
        QProcessEnvironment environment = this->environment();
        QString command = program;
        QStringList words = arguments;
        if (keychain) {
            environment.insert(QStringLiteral("HALVENMOOR_E2E_KEYCHAIN"), QStringLiteral("1"));
            command = QStringLiteral("dbus-run-session");
            words =
                QStringList{QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                            QStringLiteral("printf test | gnome-keyring-daemon --unlock --components=secrets "
                                           ">/dev/null && exec \"$0\" \"$@\""),
                            program} +
                arguments;
        }
        return testing::runToItsEnd(command, words, environment, std::chrono::seconds(180)).exitCode;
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
    fs::copy_file(testing::testProgram(), tree() / "bin/Halvenmoor", fs::copy_options::overwrite_existing);
    const QString app = QString::fromStdString((tree() / "bin/Halvenmoor").string());

    const auto before = testing::snapshotOf(tree());
    // A real Secret Service where this machine has one to start.
    const bool keychain = !QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty() &&
                          !QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty();
    ASSERT_EQ(run(app, {QString::fromLatin1(uninstallAppMode), QStringLiteral("firm")}, keychain), 0);
    const fs::path data = home_ / "data/Halvenmoor";
    EXPECT_EQ(testing::snapshotOf(tree()), before);
    EXPECT_TRUE(fs::exists(data / "blocks.json") || !testing::folderNames(data).empty());
    EXPECT_TRUE(fs::is_symlink(command));

    ASSERT_EQ(run(app, {QString::fromLatin1(uninstallAppMode), QStringLiteral("end")}, keychain), 0);
    if (keychain) {
        EXPECT_EQ(run(QString::fromStdString(testing::testProgram()),
                      {QString::fromLatin1(uninstallAppMode), QStringLiteral("keychain")}, true),
                  0);
    } else {
        std::fprintf(stderr, "No Secret Service to start here: the keychain items are not looked at\n");
    }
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
