#include "Halvenmoor/settings/Updater.h"

#include <QDialog>
#include <QMainWindow>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include "Halvenmoor/settings/UpdateNotice.h"
#include "Halvenmoor/settings/UpdateWindow.h"
#include "Halvenmoor/settings/UpdatesSection.h"
#include "Halvenmoor/ui/FormRow.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "HalvenmoorCore/support/Base64.h"

namespace halvenmoor {
namespace {

const std::string validKey = base64Encode(Bytes(32, 7));

// An updater whose scheduled checks lie an hour away: nothing is fetched.
Updater::Settings settings(const std::string& key) {
    return {.version = "1.0",
            .feed = "https://example.org/appcast.xml",
            .publicKey = key,
            .root = {},
            .firstCheck = std::chrono::hours(1)};
}

UpdateItem item(const std::string& version) {
    return UpdateItem{version, version, "https://example.org/" + version + ".tar.gz", 10, "c2ln", "Notes."};
}

TEST(UpdaterTest, StartsOnlyWithAKeyOfExactly32Bytes) {
    const struct {
        std::string key;
        bool started;
    } cases[] = {
        {validKey, true},
        {"", false},
        {base64Encode(Bytes(31, 7)), false},
        {base64Encode(Bytes(33, 7)), false},
        {"!!not base64", false},
    };
    for (const auto& c : cases) {
        Updater updater(settings(c.key));
        EXPECT_EQ(updater.started(), c.started) << c.key;
        EXPECT_EQ(updater.canCheck(), c.started) << c.key;
        const UpdatesSection about(updater);
        EXPECT_EQ(about.checkButton() != nullptr, c.started) << c.key;
        EXPECT_EQ(about.row()->trailing() != nullptr, c.started) << c.key;
    }
}

// The answers to the framework's user driver: only an update a scheduled
// check found and left to the app is offered, until the user turns to it in
// the framework's window or the session ends.
TEST(UpdaterTest, OffersOnlyWhatAScheduledCheckLeavesToTheApp) {
    Updater updater(settings(validKey));
    bool windowVisible = true;
    updater.hasVisibleMainWindow = [&windowVisible] { return windowVisible; };
    EXPECT_TRUE(updater.supportsGentleScheduledUpdateReminders());
    EXPECT_FALSE(updater.shouldHandleShowingScheduledUpdate(item("2.0"), false));
    windowVisible = false;
    EXPECT_TRUE(updater.shouldHandleShowingScheduledUpdate(item("2.0"), false));

    updater.willHandleShowingUpdate(true, item("2.0"), {false});
    updater.willHandleShowingUpdate(false, item("2.0"), {true});
    EXPECT_EQ(updater.offeredVersion(), std::nullopt);
    updater.willHandleShowingUpdate(false, item("2.0"), {false});
    EXPECT_EQ(updater.offeredVersion(), QStringLiteral("2.0"));
    updater.didReceiveUserAttention(item("2.0"));
    EXPECT_EQ(updater.available(), std::nullopt);
    updater.willHandleShowingUpdate(false, item("2.0"), {false});
    updater.willFinishUpdateSession();
    EXPECT_EQ(updater.available(), std::nullopt);
}

TEST(UpdaterTest, LaterPutsOffThatVersionOnly) {
    Updater updater(settings(validKey));
    int changes = 0;
    QObject::connect(&updater, &Updater::offeredVersionChanged, [&] { ++changes; });
    updater.willHandleShowingUpdate(false, item("2.0"), {false});
    EXPECT_EQ(updater.offeredVersion(), QStringLiteral("2.0"));
    UpdateNotice notice(updater, *updater.offeredVersion());
    EXPECT_EQ(notice.title()->text(), QStringLiteral("Halven Moor 2.0 is available"));
    notice.laterButton()->click();
    EXPECT_EQ(updater.offeredVersion(), std::nullopt);
    updater.willHandleShowingUpdate(false, item("2.0"), {false}); // found again: still put off
    EXPECT_EQ(updater.offeredVersion(), std::nullopt);
    updater.willHandleShowingUpdate(false, item("2.1"), {false});
    EXPECT_EQ(updater.offeredVersion(), QStringLiteral("2.1"));
    EXPECT_EQ(changes, 3);
}

TEST(UpdaterTest, AboutShowsTheVersionOrADash) {
    Updater known(settings(""));
    EXPECT_EQ(UpdatesSection(known).row()->label()->text(), "Version 1.0");
    Updater unknown({std::nullopt, "", ""});
    EXPECT_EQ(UpdatesSection(unknown).row()->label()->text(), QStringLiteral("Version —"));
}

// A main window counts when it shows; dialogs and panels don't.
TEST(UpdaterTest, OnlyAVisibleMainWindowCounts) {
    QDialog dialog;
    dialog.show();
    QWidget panel(nullptr, Qt::Tool);
    panel.show();
    EXPECT_FALSE(Updater::anyMainWindowVisible());
    QMainWindow window;
    window.show();
    EXPECT_TRUE(Updater::anyMainWindowVisible());
    window.hide();
    EXPECT_FALSE(Updater::anyMainWindowVisible());
}

// Closing the framework's window answers as its dismissing button does;
// while installing it has none and closing does nothing.
TEST(UpdaterTest, TheWindowClosesAsItsDismissingButtonAnswers) {
    UpdateWindow window(QStringLiteral("1.0"));
    std::vector<std::string> answers;
    window.showFound(item("2.0"), false,
                     [&](bool install) { answers.push_back(install ? "install" : "later"); });
    EXPECT_EQ(window.primaryButton()->text(), QStringLiteral("Install Update"));
    EXPECT_EQ(window.notes()->toPlainText(), QStringLiteral("Notes."));
    window.reject();
    window.showFound(item("2.0"), true,
                     [&](bool install) { answers.push_back(install ? "install" : "later"); });
    EXPECT_EQ(window.primaryButton()->text(), QStringLiteral("Install and Relaunch"));
    window.primaryButton()->click();
    window.showChecking([&] { answers.push_back("cancel"); });
    window.reject();
    window.showInstalling();
    EXPECT_EQ(window.primaryButton(), nullptr);
    window.reject();
    EXPECT_EQ(window.state(), UpdateWindow::State::installing);
    EXPECT_EQ(answers, (std::vector<std::string>{"later", "install", "cancel"}));
    window.closeWindow();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.activate());
}

} // namespace
} // namespace halvenmoor
