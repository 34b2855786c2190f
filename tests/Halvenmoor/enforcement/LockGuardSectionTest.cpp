#include "Halvenmoor/enforcement/LockGuardSection.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include "Halvenmoor/enforcement/LockGuard.h"
#include "tests/Halvenmoor/enforcement/EnforcementTestSupport.h"
#include "tests/Halvenmoor/ui/ScreenPictures.h"

namespace halvenmoor {
namespace {

class LockGuardSectionTest : public ::testing::Test {
  protected:
    LockGuardSectionTest() {
        section.confirm = [this](const LockGuardSection::Warning& warning) {
            asked.push_back(warning.title);
            return confirms;
        };
    }

    bool stored(const char* key) { return defaults.value(key, false).toBool(); }

    QTemporaryDir folder;
    QSettings defaults{folder.filePath("defaults.ini"), QSettings::IniFormat};
    bool locked = false;
    bool confirms = false;
    std::vector<QString> asked;
    LockGuardSection section{[this] { return locked; }, defaults};
};

TEST_F(LockGuardSectionTest, WhileSomethingIsLockedASwitchTurnsOnOnlyThroughItsWarning) {
    locked = true;
    section.refresh();
    auto* row = section.activityRow();
    row->toggle()->click();
    EXPECT_EQ(asked, std::vector<QString>{"Close Activity Monitor?"});
    EXPECT_FALSE(stored(LockGuard::activityMonitorKey));
    EXPECT_FALSE(row->toggle()->isChecked());

    confirms = true;
    row->toggle()->click();
    EXPECT_TRUE(stored(LockGuard::activityMonitorKey));
    EXPECT_TRUE(row->toggle()->isChecked());
    EXPECT_FALSE(row->toggle()->isEnabled());
    EXPECT_EQ(row->detailLabel()->text(), "Can't be turned off while something is locked.");

    // Held on: even a click that gets through changes nothing.
    row->toggle()->setEnabled(true);
    row->toggle()->click();
    EXPECT_TRUE(stored(LockGuard::activityMonitorKey));
}

TEST_F(LockGuardSectionTest, OnceNothingIsLockedBothSwitchesWorkFreely) {
    defaults.setValue(LockGuard::systemSettingsKey, true);
    locked = true;
    section.refresh();
    EXPECT_FALSE(section.settingsRow()->toggle()->isEnabled());
    EXPECT_EQ(section.settingsRow()->detailLabel()->text(), "Can't be turned off while something is locked.");

    locked = false;
    section.refresh();
    auto* settings = section.settingsRow();
    EXPECT_TRUE(settings->toggle()->isEnabled());
    EXPECT_EQ(settings->detailLabel()->text(), "Login Items, Date & Time, and Users & Groups.");
    EXPECT_TRUE(section.activityRow()->detailLabel()->isHidden());
    settings->toggle()->click();
    EXPECT_FALSE(stored(LockGuard::systemSettingsKey));
    section.activityRow()->toggle()->click();
    EXPECT_TRUE(stored(LockGuard::activityMonitorKey));
    EXPECT_TRUE(asked.empty());
}

TEST_F(LockGuardSectionTest, ShowsItsTextsAndSavesAPicture) {
    locked = true;
    defaults.setValue(LockGuard::activityMonitorKey, true);
    section.resize(420, 200);
    section.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(section.settingsRow()->titleLabel()->text(), "Close settings that could undo it");
    EXPECT_EQ(section.activityRow()->titleLabel()->text(), "Close Activity Monitor");
    EXPECT_EQ(
        section.settingsRow()->warning()->message,
        "Login Items, Date & Time, and Users & Groups will close as soon as you open them. Something is "
        "locked right now, so you won't be able to turn this off until every lock has ended.");
    EXPECT_EQ(section.activityRow()->warning()->confirm, "Turn on");
    test::saveScreen(section, QStringLiteral("LockGuardSection-en"));
}

} // namespace
} // namespace halvenmoor
