#include "Halvenmoor/browser/ConnectStepsSheet.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "tests/support/AppScopes.h"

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
    // A running copy's profile folder that the installer would not write
    // into, for a reason of the system's.
    EXPECT_EQ(ConnectSteps::failureText(Failure{Failure::Kind::profile, "/etc/x", "Invalid argument"},
                                        QStringLiteral("Chromium")),
              QStringLiteral("The profile folder /etc/x was left alone: Invalid argument."));
}

// A folder left alone on purpose says why, and what the user can do about
// it, never only the system's "Operation not permitted".
TEST(ConnectStepsSheetTest, AFolderLeftAloneSaysWhyAndWhatHelps) {
    using Failure = NativeHostInstaller::Result::Failure;
    struct Case {
        Failure::Refusal refusal;
        const char* path;
        QString text;
    };
    const std::vector<Case> cases{
        {Failure::Refusal::notYours, "/srv/shared/chromium",
         QStringLiteral(
             "The folder /srv/shared/chromium belongs to another user, so Halven Moor won't write to "
             "it. Start Chromium with a profile folder of your own.")},
        {Failure::Refusal::othersCanWrite, "/tmp/work/NativeMessagingHosts",
         QStringLiteral("Other users can write to the folder /tmp/work/NativeMessagingHosts, so Halven Moor "
                        "won't write to it. Remove their write access (for example with chmod go-w), then "
                        "press Try again.")},
        {Failure::Refusal::root, "/",
         QStringLiteral(
             "Chromium uses the root folder as its profile folder, so Halven Moor won't write to it. "
             "Start it with a profile folder of your own.")},
        {Failure::Refusal::notHeld, "/tmp/work",
         QStringLiteral("The profile folder /tmp/work isn't held by the running Chromium, so it was left "
                        "alone.")},
    };
    for (const Case& c : cases) {
        const Failure failure{Failure::Kind::profile, c.path, "Operation not permitted", c.refusal};
        EXPECT_EQ(ConnectSteps::failureText(failure, QStringLiteral("Chromium")), c.text) << c.path;
    }
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    const QString arabicText =
        ConnectSteps::failureText(Failure{Failure::Kind::profile, "/srv/shared/chromium",
                                          "Operation not permitted", Failure::Refusal::notYours},
                                  QStringLiteral("Chromium"));
    EXPECT_TRUE(arabicText.contains(QStringLiteral("ملك لمستخدم آخر"))) << arabicText.toStdString();
    EXPECT_TRUE(arabicText.contains(QStringLiteral("/srv/shared/chromium")));
    EXPECT_TRUE(arabicText.isRightToLeft());
}

} // namespace
} // namespace halvenmoor
