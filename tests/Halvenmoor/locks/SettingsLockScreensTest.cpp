#include "Halvenmoor/locks/SettingsLockScreens.h"

#include <filesystem>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Halvenmoor/locks/ObservableSettingsLockStore.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "Halvenmoor/ui/ToggleRow.h"
#include "Halvenmoor/ui/WarningLine.h"
#include "tests/support/FakeLockQuestions.h"

namespace halvenmoor {
namespace {

const Date lockScreensNow = Date::fromUnix(1797327005);

// A real store in a temporary folder; the shell's questions answered here.
class SettingsLockScreensTest : public ::testing::Test {
  protected:
    SettingsLockServices services() {
        locks.bootIDIs = [] { return std::optional<std::string>("boot-2"); };
        locks.settingsSitesRefused = [this](const BlockLock&, bool covers) { return covers && refuses; };
        locks.settingsLockEngaged = [this] { return engaged; };
        return {
            .store = &store,
            .monitorNow = [] { return lockScreensNow; },
            .locks = &locks,
            .chooseLock = [this](QWidget*) { ++chosen; },
            .unlock = [this](QWidget*) { ++unlocked; },
        };
    }
    QTemporaryDir folder;
    ObservableSettingsLockStore store{folder.path().toStdString()};
    testing::FakeLockQuestions locks;
    bool refuses = false;
    bool engaged = false;
    int chosen = 0;
    int unlocked = 0;
};

TEST_F(SettingsLockScreensTest, TheSectionShowsTheLockInForceAndWhenItsCoverCanBeSet) {
    struct Case {
        const char* name;
        BlockLock lock;
        bool covers;
        bool refused;
        const char* kind;
        const char* button;
        bool prominent;
        const char* detail;
        bool coverEnabled;
    };
    const char* refusedDetail =
        "With no browser connected, a lock on websites would close every browser on this "
        "Mac. Connect one on Home, then try again.";
    const std::vector<Case> cases = {
        {"no lock", BlockLock::none(), false, false, "No lock", "Choose a lock…", true,
         "Choose a lock first.", false},
        {"a timer that has run out", BlockLock::timer(lockScreensNow - 1), true, false, "No lock",
         "Choose a lock…", true, "Choose a lock first.", false},
        {"a restart lock of an earlier boot", BlockLock::restart("boot-1"), false, false, "No lock",
         "Choose a lock…", true, "Choose a lock first.", false},
        {"a time range", BlockLock::timeRange({9, 0}, {17, 0}, {Weekday::monday}), false, false,
         "Time Range lock", "Change…", false, "Anything that's on can't be turned off, edited or deleted.",
         true},
        {"refused cover", BlockLock::delay(60), false, true, "Delay lock", "Change…", false, refusedDetail,
         false},
        {"cover already on is never refused", BlockLock::delay(60), true, true, "Delay lock", "Change…",
         false, "Anything that's on can't be turned off, edited or deleted.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.setLock(c.lock);
        store.setCoversBlocks(c.covers);
        refuses = c.refused;
        SettingsLockSection section(services());
        EXPECT_EQ(section.kindLabel()->text(), localized(QString::fromUtf8(c.kind)));
        EXPECT_EQ(section.chooseButton()->text(), localized(QString::fromUtf8(c.button)));
        EXPECT_EQ(section.chooseButton()->isProminent(), c.prominent);
        EXPECT_EQ(section.coverRow()->isEnabled(), c.coverEnabled);
        EXPECT_EQ(section.coverRow()->isOn(), c.covers);
        EXPECT_EQ(section.coverRow()->detail(), localized(QString::fromUtf8(c.detail)));
        section.chooseButton()->click();
    }
    EXPECT_EQ(chosen, int(cases.size()));
}

TEST_F(SettingsLockScreensTest, TurningTheCoverOnAsksFirstAndARefusedOneStaysOff) {
    store.setLock(BlockLock::delay(60));
    SettingsLockSection section(services());
    section.coverRow()->request(true);
    ASSERT_NE(section.coverRow()->alert(), nullptr);
    EXPECT_TRUE(
        section.coverRow()->alert()->informativeText().contains(localized(QStringLiteral("Delay lock"))));
    EXPECT_FALSE(store.value().coversBlocks) << "nothing changes before the answer";
    for (QAbstractButton* button : section.coverRow()->alert()->buttons()) {
        if (button->text() == localized(QStringLiteral("Turn on"))) {
            button->click();
        }
    }
    EXPECT_TRUE(store.value().coversBlocks);
    // Turning it off asks nothing.
    section.coverRow()->request(false);
    EXPECT_FALSE(store.value().coversBlocks);

    // A write of true that still reaches a refused switch is dropped.
    refuses = true;
    section.refresh();
    section.coverRow()->setWarning(std::nullopt);
    section.coverRow()->request(true);
    EXPECT_FALSE(store.value().coversBlocks);
    EXPECT_FALSE(section.coverRow()->isOn());
}

// The switch asks again when it is used: the page may still show while the
// lock has begun to hold, and then the cover can't be taken off.
// The store refuses, as the app wires it; the section shows what it kept.
TEST_F(SettingsLockScreensTest, TheCoverStaysOnOnceTheLockHoldsAgain) {
    store.store().isEngaged = [this] { return engaged; };
    store.setLock(BlockLock::delay(60));
    store.setCoversBlocks(true);
    SettingsLockSection section(services());
    engaged = true;
    section.coverRow()->request(false);
    EXPECT_TRUE(store.value().coversBlocks);
    EXPECT_TRUE(section.coverRow()->isOn());
    engaged = false;
    section.coverRow()->request(false);
    EXPECT_FALSE(store.value().coversBlocks);
}

TEST_F(SettingsLockScreensTest, TheLockedViewOffersTheWayOutTheLockHas) {
    store.setLock(BlockLock::timer(lockScreensNow + 600));
    engaged = true;
    LockedSettingsView locked(services());
    EXPECT_EQ(locked.unlockButton()->text(), localized(QStringLiteral("See when it unlocks")));
    EXPECT_FALSE(locked.unlockButton()->isProminent());
    store.setLock(BlockLock::randomText({ChallengeStyle::characters, 16}));
    EXPECT_EQ(locked.unlockButton()->text(), localized(QStringLiteral("Unlock…")));
    EXPECT_TRUE(locked.unlockButton()->isProminent());
    locked.unlockButton()->click();
    EXPECT_EQ(unlocked, 1);
}

// A lock that didn't reach the file may be gone after a restart: both the
// settings and the locked view that a new lock brings up say so, until a save
// works.
TEST_F(SettingsLockScreensTest, ASaveThatFailedIsShownUntilASaveWorks) {
    SettingsLockSection section(services());
    LockedSettingsView locked(services());
    EXPECT_FALSE(section.saveWarning()->isVisibleTo(&section));
    EXPECT_FALSE(locked.saveWarning()->isVisibleTo(&locked));

    // A folder in the file's place: the write fails.
    const std::filesystem::path file = folder.filePath(QStringLiteral("settings-lock.json")).toStdString();
    std::filesystem::create_directories(file / "inside");
    store.setLock(BlockLock::delay(60));
    EXPECT_TRUE(section.saveWarning()->isVisibleTo(&section));
    EXPECT_TRUE(locked.saveWarning()->isVisibleTo(&locked));
    EXPECT_EQ(section.saveWarning()->text(), localized(QStringLiteral("Some changes couldn't be saved.")));

    std::filesystem::remove_all(file);
    store.setCoversBlocks(true);
    EXPECT_FALSE(section.saveWarning()->isVisibleTo(&section));
    EXPECT_FALSE(locked.saveWarning()->isVisibleTo(&locked));
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

} // namespace
} // namespace halvenmoor
