// Updating an installed copy, end to end. The test installs the build into a
// temporary home with `cmake --install`, makes a key pair, a release archive
// of the next version (the real app) and its appcast items with
// tools/update-release, and puts itself in the tree as its app, so that it
// runs as the installed copy (HalvenmoorApp, exactly as main builds it) and
// presses the real widgets. The tree's Info.json carries the test key and a
// loopback feed, as a build with those settings writes it. A changed byte, a
// wrong length, an unsigned item and an older version are each refused with
// nothing changed; then a scheduled check finds the next version, the notice
// offers it beside the visible main window, and "Update" installs it, starts
// the new version and quits.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include "Halvenmoor/settings/UpdateNotice.h"
#include "Halvenmoor/settings/UpdateWindow.h"
#include "Halvenmoor/settings/Updater.h"
#include "Halvenmoor/settings/UpdatesSection.h"
#include "Halvenmoor/shell/AppEnvironment.h"
#include "Halvenmoor/shell/HalvenmoorApp.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "HalvenmoorCore/support/Json.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/support/AppHome.h"
#include "tests/support/ChildModes.h"
#include "tests/support/FolderSnapshot.h"
#include "tests/support/LaunchedApp.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/OwnProcessView.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* updateAppMode = "--update-app";

// Runs a program to its end; its exit code (-1 when it didn't end) and what
// it wrote on standard output. Packing the installed tree took over two
// minutes on a machine running ten times as many jobs as it has cores.
std::pair<int, std::string>
runProgram(const QString& program, const QStringList& arguments,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
           int milliseconds = 600000) {
    auto end = testing::runToItsEnd(program, arguments, environment, std::chrono::milliseconds(milliseconds));
    return {end.exitCode, std::move(end.output)};
}

std::string tool() {
    return std::string(HALVENMOOR_SOURCE_DIR) + "/tools/update-release";
}

// ---- The app side ------------------------------------------------------------

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The feeds of each case, made by the script for this server's addresses.
struct Feeds {
    std::string next = {};    // the next version, signed
    std::string changed = {}; // its archive with one byte changed
    std::string longer = {};  // a length one byte longer than the archive's
    std::string unsigned_ = {};
    std::string older = {};
};

std::optional<Feeds> makeFeeds(testing::LoopbackServer& server, const fs::path& releases,
                               const fs::path& work) {
    const auto sign = [&](const char* archive, const std::string& url, const fs::path& feed) {
        const auto [code, item] =
            runProgram(QString::fromStdString(tool()),
                       {QStringLiteral("sign"), QStringLiteral("--key"),
                        QString::fromStdString((releases / "key.pem").string()), QStringLiteral("--archive"),
                        QString::fromStdString((releases / archive).string()), QStringLiteral("--url"),
                        QString::fromStdString(url), QStringLiteral("--notes"),
                        QString::fromStdString((releases / "notes.txt").string()), QStringLiteral("--feed"),
                        QString::fromStdString(feed.string())});
        return code == 0 && !item.empty() ? std::optional(testing::fileContents(feed)) : std::nullopt;
    };
    const auto next = sign("next.tar.gz", server.url("/next.tar.gz"), work / "next.xml");
    const auto older = sign("older.tar.gz", server.url("/older.tar.gz"), work / "older.xml");
    if (!next || !older) {
        return std::nullopt;
    }
    Feeds feeds{.next = *next, .older = *older};
    feeds.changed = std::regex_replace(*next, std::regex("/next\\.tar\\.gz"), "/changed.tar.gz");
    const auto length = fs::file_size(releases / "next.tar.gz");
    feeds.longer = std::regex_replace(*next, std::regex("length=\"" + std::to_string(length) + "\""),
                                      "length=\"" + std::to_string(length + 1) + "\"");
    feeds.unsigned_ = std::regex_replace(*next, std::regex("\\s+sparkle:edSignature=\"[^\"]*\""), "");
    return feeds;
}

// The tree's Info.json, as a build with the test key and the loopback feed writes it.
bool giveTreeTheKey(const fs::path& tree, const std::string& feed) {
    Json info = parseJson(testing::fileContents(tree / "Info.json"));
    info["updateFeed"] = feed;
    info["updatePublicKey"] = environmentValue("HALVENMOOR_E2E_PUBLIC_KEY");
    std::ofstream(tree / "Info.json", std::ios::binary | std::ios::trunc) << writeJson(info);
    return info["version"].is_string() && !environmentValue("HALVENMOOR_E2E_PUBLIC_KEY").empty();
}

bool refusals(testing::LoopbackServer& server, const Feeds& feeds, Updater& updater, UpdateWindow& window,
              SheetButton& checkButton, const fs::path& place) {
    struct Case {
        const char* name;
        std::string feed;
        bool found; // offered, then refused once downloaded
    };
    const Case cases[] = {
        {"one byte changed", feeds.changed, true},
        {"a wrong length", feeds.longer, true},
        {"an unsigned item", feeds.unsigned_, false},
        {"an older version", feeds.older, false},
    };
    const auto before = testing::snapshotOf(place);
    for (const Case& c : cases) {
        const std::string name = c.name;
        server.serve("/appcast.xml", {200, "", c.feed});
        if (!testing::childCheck(
                testing::waitUntil([&] { return updater.canCheck() && checkButton.isEnabled(); }, 60s),
                name + ": \"Check for updates\" enabled")) {
            return false;
        }
        checkButton.click();
        if (c.found) {
            if (!testing::childCheck(
                    testing::waitUntil([&] { return window.state() == UpdateWindow::State::found; }, 60s),
                    name + ": offered") ||
                !testing::childCheck(window.primaryButton() != nullptr,
                                     name + ": \"Install Update\" shown")) {
                return false;
            }
            window.primaryButton()->click();
        }
        const auto ending = c.found ? UpdateWindow::State::problem : UpdateWindow::State::noneFound;
        if (!testing::childCheck(testing::waitUntil([&] { return window.state() == ending; }, 120s),
                                 name + ": refused") ||
            !testing::childCheck(window.primaryButton() != nullptr, name + ": \"OK\" shown")) {
            return false;
        }
        window.primaryButton()->click();
        if (!testing::childCheck(window.state() == UpdateWindow::State::hidden, name + ": window closed") ||
            !testing::childCheck(!updater.offeredVersion().has_value(), name + ": no notice") ||
            !testing::childCheck(testing::snapshotOf(place) == before, name + ": nothing changed")) {
            return false;
        }
    }
    return true;
}

bool update(testing::LoopbackServer& server, const Feeds& feeds, Updater& updater, UpdateWindow& window,
            MainWindow& main) {
    server.serve("/appcast.xml", {200, "", feeds.next});
    if (!testing::childCheck(testing::waitUntil([&] { return updater.canCheck(); }, 60s),
                             "idle before the scheduled check")) {
        return false;
    }
    // What the schedule runs: the update is downloaded and checked first,
    // then offered by the notice, as the main window shows.
    updater.controller().checkForUpdatesInBackground();
    UpdateNotice* notice = nullptr;
    if (!testing::childCheck(testing::waitUntil(
                                 [&] {
                                     notice = main.findChild<UpdateNotice*>();
                                     return notice != nullptr && notice->isVisible();
                                 },
                                 120s),
                             "the notice shows") ||
        !testing::childCheck(notice->version() == QStringLiteral("0.2.0"), "the notice offers 0.2.0") ||
        !testing::childCheck(window.state() == UpdateWindow::State::hidden,
                             "the framework's window stays closed")) {
        return false;
    }
    notice->updateButton()->click();
    if (!testing::childCheck(
            testing::waitUntil([&] { return window.state() == UpdateWindow::State::found; }, 60s),
            "\"Update\" shows the update") ||
        !testing::childCheck(window.primaryButton() != nullptr, "\"Install and Relaunch\" shown")) {
        return false;
    }
    window.primaryButton()->click();
    return true;
}

int runUpdateApp(int argc, char** argv) {
    QApplication application(argc, argv);
    HalvenmoorApp::setUpApplication();
    const fs::path tree = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    const fs::path releases = environmentValue("HALVENMOOR_E2E_RELEASES");
    testing::TempFolder work;
    testing::LoopbackServer server;
    const auto feeds = makeFeeds(server, releases, work.path());
    if (!testing::childCheck(feeds.has_value(), "feeds signed by the script") ||
        !testing::childCheck(giveTreeTheKey(tree, server.url("/appcast.xml")), "the tree carries the key")) {
        return 1;
    }
    const std::string next = testing::fileContents(releases / "next.tar.gz");
    std::string changed = next;
    changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x01);
    server.serve("/next.tar.gz", {200, "", next});
    server.serve("/changed.tar.gz", {200, "", changed});
    server.serve("/older.tar.gz", {200, "", testing::fileContents(releases / "older.tar.gz")});
    server.serve("/appcast.xml", {404, "", "none yet"});

    bool passed = false;
    int code = 1;
    {
        HalvenmoorApp app(false);
        testing::launch(app);
        Updater& updater = app.env().updater();
        auto* window = dynamic_cast<UpdateWindow*>(&updater.driver());
        MainWindow* main = app.mainWindow();
        QTimer::singleShot(0, &application, [&] {
            if (testing::childCheck(main != nullptr, "main window built") &&
                testing::childCheck(window != nullptr, "update windows built") &&
                testing::childCheck(updater.started(), "the updater started with the tree's key")) {
                main->show();
                auto* about = main->findChild<UpdatesSection*>();
                passed =
                    testing::childCheck(about != nullptr && about->checkButton() != nullptr,
                                        "\"Check for updates\" shown") &&
                    refusals(server, *feeds, updater, *window, *about->checkButton(), tree.parent_path()) &&
                    update(server, *feeds, updater, *window, *main);
            }
            if (!passed) {
                QCoreApplication::exit(1);
                return;
            }
            // Installing ends with the app quitting; a problem shown instead ends the test.
            auto* watch = new QTimer(&application);
            QObject::connect(watch, &QTimer::timeout, &application, [&] {
                if (window->state() == UpdateWindow::State::problem) {
                    testing::childCheck(false, "installed without a problem");
                    QCoreApplication::exit(4);
                }
            });
            watch->start(100);
            QTimer::singleShot(180s, &application, [] {
                testing::childCheck(false, "quit after installing");
                QCoreApplication::exit(3);
            });
        });
        code = application.exec();
    }
    return passed && code == 0 ? 0 : 1;
}

const bool updateRegistered = testing::registerChildMode(updateAppMode, runUpdateApp);

// ---- The test side -------------------------------------------------------------

class UpdateEndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(updateRegistered);
        HALVENMOOR_REQUIRE_OWN_PROCESS_VIEW();
        for (const char* folder : {"config", "data", "none", "run", "releases"}) {
            fs::create_directories(home_ / folder);
        }
        fs::permissions(home_ / "run", fs::perms::owner_all);
        testing::writePastFirstRun(home_.path());
    }

    void TearDown() override {
        // The new version runs on by itself: end it.
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::error_code failed;
            const auto exe = fs::read_symlink(entry.path() / "exe", failed).string();
            if (!failed && exe.rfind(tree().string() + "/", 0) == 0) {
                const pid_t pid = std::stoi(entry.path().filename().string());
                if (pid != ::getpid()) {
                    ::kill(pid, SIGKILL);
                }
            }
        }
    }

    fs::path tree() const { return home_ / "opt/halvenmoor"; }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = testing::appHomeEnvironment(home_.path());
        return environment;
    }

    int script(const QStringList& arguments, std::string* output = nullptr) {
        auto [code, out] = runProgram(QString::fromStdString(tool()), arguments);
        if (output != nullptr) {
            *output = out;
        }
        return code;
    }

    testing::TempFolder home_;
};

TEST_F(UpdateEndToEndTest, TheInstalledCopyRefusesWhatIsNotSignedAndNewerThenUpdatesItself) {
    const fs::path build = fs::path(HALVENMOOR_APP_PATH).parent_path().parent_path();
    const fs::path releases = home_ / "releases";
    // The installed copy.
    ASSERT_EQ(runProgram(QStringLiteral("cmake"),
                         {QStringLiteral("--install"), QString::fromStdString(build.string()),
                          QStringLiteral("--prefix"), QString::fromStdString(tree().string())},
                         environment())
                  .first,
              0);
    ASSERT_TRUE(fs::exists(tree() / "install-manifest.json"));
    const fs::path link = home_ / ".local/bin/halvenmoor";
    ASSERT_EQ(fs::read_symlink(link), tree() / "bin/Halvenmoor");

    // The next version: the same tree at 0.2.0, with the real app; an older
    // one that must never be taken.
    const fs::path next = home_ / "stage/next";
    fs::create_directories(next.parent_path());
    fs::copy(tree(), next, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    Json info = parseJson(testing::fileContents(next / "Info.json"));
    info["version"] = "0.2.0";
    std::ofstream(next / "Info.json", std::ios::binary | std::ios::trunc) << writeJson(info);
    home_.write("stage/older/Info.json", "{\"version\": \"0.0.9\"}");
    home_.copyProgram("/bin/true", "stage/older/bin/Halvenmoor");
    home_.write("releases/notes.txt", "Blocks can now be copied.");

    std::string publicKey;
    ASSERT_EQ(script({QStringLiteral("keygen"), QString::fromStdString((releases / "key.pem").string())},
                     &publicKey),
              0);
    publicKey = publicKey.substr(0, publicKey.find('\n'));
    ASSERT_EQ(script({QStringLiteral("pack"), QString::fromStdString(next.string()),
                      QString::fromStdString((releases / "next.tar.gz").string())}),
              0);
    ASSERT_EQ(script({QStringLiteral("pack"), QString::fromStdString((home_ / "stage/older").string()),
                      QString::fromStdString((releases / "older.tar.gz").string())}),
              0);
    fs::remove_all(home_ / "stage");

    // The test program takes the app's place in the tree, to run as the installed copy.
    fs::copy_file(testing::testProgram(), tree() / "bin/Halvenmoor", fs::copy_options::overwrite_existing);

    QProcessEnvironment environment = this->environment();
    environment.insert(QStringLiteral("HALVENMOOR_UPDATE_LOOPBACK"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HALVENMOOR_E2E_RELEASES"), QString::fromStdString(releases.string()));
    environment.insert(QStringLiteral("HALVENMOOR_E2E_PUBLIC_KEY"), QString::fromStdString(publicKey));
    ASSERT_EQ(runProgram(QString::fromStdString((tree() / "bin/Halvenmoor").string()),
                         {QString::fromLatin1(updateAppMode)}, environment, 600000)
                  .first,
              0);

    // The new version is in place, with its manifest and the links kept.
    EXPECT_EQ(parseJson(testing::fileContents(tree() / "Info.json"))["version"], "0.2.0");
    EXPECT_EQ(fs::file_size(tree() / "bin/Halvenmoor"), fs::file_size(HALVENMOOR_APP_PATH));
    EXPECT_TRUE(fs::exists(tree() / "install-manifest.json"));
    EXPECT_EQ(fs::read_symlink(link), tree() / "bin/Halvenmoor");
    // It runs: it said so before the old one quit, and it clears away the tree it replaced.
    EXPECT_TRUE(testing::waitUntil(
        [&] { return testing::folderNames(home_ / "opt") == std::vector<std::string>{"halvenmoor"}; }, 60s))
        << "left beside the tree: " << testing::folderNames(home_ / "opt").size() << " entries";
}

} // namespace
} // namespace halvenmoor
