#include "Halvenmoor/browser/ConnectStepsSheet.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {
namespace {

// Connect with a real installer over a temporary home: the host manifest is
// written, the sheet shows the installer's steps, and the blocker hears the
// connect is over only once the sheet is closed.
TEST(ConnectStepsSheetTest, ConnectWritesTheManifestAndWaitsForTheSheet) {
    QTemporaryDir home;
    const std::filesystem::path root = home.path().toStdString();
    const NativeHostInstaller installer(
        {root, root / ".config", root / "bin/halvenmoor-bridge", root / "share/browser-extension"});
    auto action = ConnectStepsSheet::connectAction(installer);

    int finished = 0;
    action(Browser{"org.chromium.Chromium", "Chromium"}, [&] { ++finished; });
    const auto manifest = root / ".config/chromium/NativeMessagingHosts/com.halvenmoor.bridge.json";
    ASSERT_TRUE(std::filesystem::exists(manifest));
    std::stringstream text;
    text << std::ifstream(manifest).rdbuf();
    EXPECT_NE(text.str().find("chrome-extension://fghalpbfjdkocodhhjikfaclgommicnm/"), std::string::npos);

    auto* sheet = qobject_cast<ConnectStepsSheet*>(QApplication::activeModalWidget());
    if (sheet == nullptr) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<ConnectStepsSheet*>(widget); found && found->isVisible()) {
                sheet = found;
            }
        }
    }
    ASSERT_NE(sheet, nullptr);
    const QString folder = QString::fromStdString((root / "share/browser-extension/chromium").string());
    const QStringList expected{
        QStringLiteral("In Chromium, open chrome://extensions and turn on Developer mode."),
        QStringLiteral("Choose Load unpacked and pick the folder %1.").arg(folder),
        QStringLiteral(
            "Open the extension's details and turn on Allow in Incognito now, before you lock anything: "
            "while something is locked, Chromium is closed without it.")};
    ASSERT_EQ(sheet->stepLabels().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sheet->stepLabels()[i]->text(), expected[i]);
    }
    EXPECT_EQ(sheet->errorLabel(), nullptr);
    EXPECT_EQ(finished, 0);
    sheet->doneButton()->click();
    EXPECT_EQ(finished, 1);
}

TEST(ConnectStepsSheetTest, ABrowserWithoutAHostFolderEndsAtOnce) {
    QTemporaryDir home;
    const std::filesystem::path root = home.path().toStdString();
    auto action = ConnectStepsSheet::connectAction(
        NativeHostInstaller({root, root / ".config", root / "bridge", root / "extensions"}));
    int finished = 0;
    action(Browser{"org.example.Unknown", "Unknown"}, [&] { ++finished; });
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(std::filesystem::is_empty(root));
}

// The steps and the failure are worded by the app, in its language: the
// add-on steps for Firefox, and which of folder or file failed.
TEST(ConnectStepsSheetTest, ShowsWhyTheBridgeCouldNotBeSetUp) {
    using Failure = NativeHostInstaller::Result::Failure;
    NativeHostInstaller::Result result;
    result.firefox = true;
    result.extensionsPage = "about:addons";
    result.extensionFolder = "/x/firefox";
    result.error = Failure{Failure::Kind::folder, "/x", "Permission denied"};
    const ConnectSteps steps = ConnectSteps::of(Browser{"org.mozilla.firefox", "Firefox"}, result);
    EXPECT_EQ(
        steps.steps,
        (QStringList{QStringLiteral("In Firefox, open about:addons."),
                     QStringLiteral("Choose Load Temporary Add-on and pick /x/firefox/manifest.json."),
                     QStringLiteral("Allow the add-on to run in private windows now, before you lock "
                                    "anything: while something is locked, Firefox is closed without it.")}));
    ConnectStepsSheet sheet(steps);
    ASSERT_NE(sheet.errorLabel(), nullptr);
    EXPECT_EQ(sheet.errorLabel()->text(),
              QStringLiteral("The folder /x could not be created: Permission denied."));
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Connect Firefox"));

    result.error = Failure{Failure::Kind::file, "/x/host.json", "No space left on device"};
    EXPECT_EQ(ConnectSteps::of(Browser{"org.mozilla.firefox", "Firefox"}, result).error,
              QStringLiteral("The file /x/host.json could not be written: No space left on device."));
    // A running copy's profile folder that the installer would not write into.
    EXPECT_EQ(ConnectSteps::failureText(Failure{Failure::Kind::profile, "/etc", "Operation not permitted"}),
              QStringLiteral("The profile folder /etc was left alone: Operation not permitted."));
}

} // namespace
} // namespace halvenmoor
