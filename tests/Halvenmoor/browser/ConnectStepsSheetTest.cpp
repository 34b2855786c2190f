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
    const auto expected = installer.connect("org.chromium.Chromium")->steps;
    ASSERT_EQ(sheet->stepLabels().size(), qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sheet->stepLabels()[qsizetype(i)]->text().toStdString(), expected[i]);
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

TEST(ConnectStepsSheetTest, ShowsWhyTheBridgeCouldNotBeSetUp) {
    NativeHostInstaller::Result result;
    result.steps = {"First", "Second"};
    result.error = "The folder /x could not be created: Permission denied.";
    const ConnectSteps steps = ConnectSteps::of(Browser{"com.google.Chrome", "Google Chrome"}, result);
    EXPECT_EQ(steps.steps, (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
    ConnectStepsSheet sheet(steps);
    ASSERT_NE(sheet.errorLabel(), nullptr);
    EXPECT_EQ(sheet.errorLabel()->text(),
              QStringLiteral("The folder /x could not be created: Permission denied."));
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Connect Google Chrome"));
}

} // namespace
} // namespace halvenmoor
