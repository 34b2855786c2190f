#include "Halvenmoor/enforcement/LockGuardSection.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "Halvenmoor/enforcement/LockGuard.h"
#include "Halvenmoor/ui/AccentSwitch.h"
#include "tests/Halvenmoor/enforcement/EnforcementTestSupport.h"
#include "tests/support/FakeLockQuestions.h"

namespace halvenmoor {
namespace {

QPushButton* buttonTitled(QMessageBox* box, const QString& title) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            return qobject_cast<QPushButton*>(button);
        }
    }
    return nullptr;
}

class LockGuardSectionTest : public ::testing::Test {
  protected:
    LockGuardSectionTest() {
        locks.blockOrSettingsLocked = [this] { return locked; };
    }

    bool stored(const char* key) { return defaults.value(key, false).toBool(); }

    QTemporaryDir folder;
    QSettings defaults{folder.filePath("defaults.ini"), QSettings::IniFormat};
    bool locked = false;
    testing::FakeLockQuestions locks;
    LockGuardSection section{LockGuardSwitches(defaults, &locks)};
};

TEST_F(LockGuardSectionTest, WhileSomethingIsLockedASwitchTurnsOnOnlyThroughItsWarning) {
    locked = true;
    section.refresh();
    ToggleRow* row = section.activityRow();
    row->toggle()->click();
    ASSERT_NE(row->alert(), nullptr);
    EXPECT_EQ(row->alert()->text(), "Close the system monitor?");
    EXPECT_TRUE(
        row->alert()->informativeText().startsWith("The system monitor will close as soon as you open it"));
    buttonTitled(row->alert(), "Cancel")->click();
    EXPECT_FALSE(stored(LockGuard::activityMonitorKey));
    EXPECT_FALSE(row->isOn());

    row->toggle()->click();
    ASSERT_NE(row->alert(), nullptr);
    buttonTitled(row->alert(), "Turn on")->click();
    EXPECT_TRUE(stored(LockGuard::activityMonitorKey));
    EXPECT_TRUE(row->isOn());
    EXPECT_FALSE(row->isEnabled());
    EXPECT_EQ(row->detail(), "Can't be turned off while something is locked.");

    // Held on: even a request that gets through changes nothing.
    row->request(false);
    EXPECT_TRUE(stored(LockGuard::activityMonitorKey));
    EXPECT_TRUE(row->isOn());
}

// The settings app is closed whole, and its row and warning say so.
TEST_F(LockGuardSectionTest, TheSettingsRowSpeaksOfTheWholeSettingsApp) {
    locked = true;
    section.refresh();
    ToggleRow* row = section.settingsRow();
    row->toggle()->click();
    ASSERT_NE(row->alert(), nullptr);
    EXPECT_EQ(row->alert()->text(), "Close the settings app?");
    EXPECT_TRUE(row->alert()->informativeText().startsWith(
        "The desktop's settings app will close as soon as you open it, on any panel"));
    buttonTitled(row->alert(), "Cancel")->click();
    EXPECT_FALSE(stored(LockGuard::systemSettingsKey));
}

TEST_F(LockGuardSectionTest, OnceNothingIsLockedBothSwitchesWorkFreely) {
    defaults.setValue(LockGuard::systemSettingsKey, true);
    locked = true;
    section.refresh();
    EXPECT_FALSE(section.settingsRow()->isEnabled());
    EXPECT_EQ(section.settingsRow()->detail(), "Can't be turned off while something is locked.");

    locked = false;
    section.refresh();
    ToggleRow* settings = section.settingsRow();
    EXPECT_TRUE(settings->isEnabled());
    EXPECT_EQ(settings->detail(), "The desktop's settings app, whatever it shows.");
    settings->toggle()->click();
    EXPECT_FALSE(stored(LockGuard::systemSettingsKey));
    section.activityRow()->toggle()->click();
    EXPECT_EQ(section.activityRow()->alert(), nullptr);
    EXPECT_TRUE(stored(LockGuard::activityMonitorKey));
}

// A lock that starts while the section is shown holds the switches without a
// click: the section looks again by itself.
TEST_F(LockGuardSectionTest, FollowsALockThatStartsWhileShown) {
    defaults.setValue(LockGuard::systemSettingsKey, true);
    section.show();
    EXPECT_TRUE(section.settingsRow()->isEnabled());
    locked = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !section.settingsRow()->isEnabled(); }, 10000));
    EXPECT_EQ(section.settingsRow()->detail(), "Can't be turned off while something is locked.");
}

// The switches themselves refuse: a section that hasn't looked since the
// lock began (or any other caller) can't turn a switch off.
TEST_F(LockGuardSectionTest, ASwitchThatIsOnStaysOnWhileSomethingIsLockedWhoeverAsks) {
    defaults.setValue(LockGuard::activityMonitorKey, true);
    section.refresh();
    ASSERT_TRUE(section.activityRow()->isEnabled());
    locked = true;
    section.activityRow()->request(false);
    EXPECT_TRUE(stored(LockGuard::activityMonitorKey));
    EXPECT_TRUE(section.activityRow()->isOn());
    EXPECT_FALSE(section.activityRow()->isEnabled());

    LockGuardSwitches switches(defaults, &locks);
    EXPECT_FALSE(switches.set(LockGuard::activityMonitorKey, false));
    EXPECT_TRUE(switches.set(LockGuard::systemSettingsKey, true)) << "turning on is always allowed";
    locked = false;
    EXPECT_TRUE(switches.set(LockGuard::activityMonitorKey, false));
    EXPECT_FALSE(stored(LockGuard::activityMonitorKey));
}

} // namespace
} // namespace halvenmoor
