#include "Halvenmoor/settings/Uninstaller.h"

#include <atomic>

#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "Halvenmoor/settings/UninstallSection.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/SheetConfirmation.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "tests/daemon/DaemonTestSupport.h"
#include "tests/support/FakeLockQuestions.h"

namespace halvenmoor {
namespace {

// The computer as the uninstaller sees it, recording what it was asked.
class FakePlatform final : public UninstallPlatform {
  public:
    bool keepAgentPresent() const override { return keep; }
    bool installed() const override { return isInstalled; }
    // Called on the uninstaller's own thread while the main thread waits.
    UninstallRemoval removeApp(bool keepPresent) override {
        calls.push_back(keepPresent ? "remove with password" : "remove");
        if (beforeRemoval) {
            beforeRemoval();
        }
        return {outcome, left};
    }
    void stopKeepAgent() override { calls.push_back("stop keep agent"); }
    void removeUserData(std::function<void()> done) override {
        calls.push_back("remove data");
        QTimer::singleShot(0, done);
    }
    void bootOutAgents() override { calls.push_back("boot out agents"); }
    void quit() override { calls.push_back("quit"); }

    bool keep = false;
    bool isInstalled = true;
    UninstallOutcome outcome = UninstallOutcome::removed;
    std::string left;
    std::function<void()> beforeRemoval;
    std::vector<std::string> calls;
};

class UninstallerTest : public testing::DaemonFixture {
  protected:
    UninstallServices services() {
        UninstallServices s;
        locks.blockOrSettingsLocked = [this] { return blockLocked.load(); };
        s.locks = &locks;
        // One operation at a time on the daemon, answered later on the main thread.
        s.onDaemon = [this](std::function<int(Daemon&)> operation, QObject* context,
                            std::function<void(int)> done) {
            if (beforeDaemon) {
                beforeDaemon();
            }
            const int answer = operation(*daemon);
            QTimer::singleShot(0, context, [done, answer] { done(answer); });
        };
        s.keeperOn = [this] { return keeperOn; };
        s.setKeeper = [this](bool on) {
            keeperOn = on;
            keeperCalls.push_back(on);
            return true;
        };
        s.background = background;
        return s;
    }

    // Runs the flow to its end; what it answered.
    std::optional<bool> run(Uninstaller& uninstaller) {
        std::optional<bool> result;
        uninstaller.uninstall([&result](bool removed) { result = removed; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 10000));
        return result;
    }

    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
    std::atomic<bool> blockLocked = false; // set from the removal's thread too
    testing::FakeLockQuestions locks;
    bool keeperOn = true;
    bool background = false;
    std::vector<bool> keeperCalls;
    std::function<void()> beforeDaemon;
};

TEST_F(UninstallerTest, RefusesBeforeTouchingAnythingWhileSomethingIsLocked) {
    blockLocked = true;
    Uninstaller uninstaller(services(), platform);
    EXPECT_EQ(run(uninstaller), false);
    EXPECT_EQ(uninstaller.progress(), "Unavailable while a block or session is locked");
    EXPECT_TRUE(platform->calls.empty());
    EXPECT_TRUE(keeperCalls.empty());

    blockLocked = false;
    start(Tier::firm, 3600);
    EXPECT_EQ(run(uninstaller), false);
    EXPECT_EQ(uninstaller.progress(), "Refused: a Firm or Locked session is running.");
    EXPECT_TRUE(platform->calls.empty());
    EXPECT_TRUE(keeperCalls.empty());
    EXPECT_TRUE(daemon->state().activeSession);
}

// A lock that begins while the daemon looks at the session: nothing is
// removed and the login agent stays on.
TEST_F(UninstallerTest, ALockThatBeginsWhileTheSessionIsCheckedRefusesTheRemoval) {
    Uninstaller uninstaller(services(), platform);
    beforeDaemon = [&] { blockLocked = true; };
    EXPECT_EQ(run(uninstaller), false);
    EXPECT_EQ(uninstaller.progress(), "Unavailable while a block or session is locked");
    EXPECT_TRUE(platform->calls.empty());
    EXPECT_TRUE(keeperCalls.empty());
}

// A schedule can start a firm session while the password prompt is open:
// the daemon looks again right before it purges, and the session keeps its
// data; the app itself is gone, so its agents stop.
TEST_F(UninstallerTest, ASessionThatStartsDuringTheRemovalKeepsItsData) {
    Uninstaller uninstaller(services(), platform);
    platform->beforeRemoval = [&] { start(Tier::firm, 3600); };
    EXPECT_EQ(run(uninstaller), false);
    EXPECT_EQ(uninstaller.progress(), "Refused: a Firm or Locked session is running.");
    EXPECT_EQ(platform->calls, (std::vector<std::string>{"remove", "boot out agents"}));
    EXPECT_EQ(keeperCalls, std::vector<bool>{false});
    EXPECT_TRUE(daemon->state().activeSession);
}

// A lock set while the password prompt was open: the app is gone, but the
// data the lock guards stays, and so does the session.
TEST_F(UninstallerTest, ALockSetDuringTheRemovalKeepsTheData) {
    start(Tier::gentle, 3600);
    Uninstaller uninstaller(services(), platform);
    platform->beforeRemoval = [&] { blockLocked = true; };
    EXPECT_EQ(run(uninstaller), false);
    EXPECT_EQ(uninstaller.progress(), "Unavailable while a block or session is locked");
    EXPECT_EQ(platform->calls, (std::vector<std::string>{"remove", "boot out agents"}));
    EXPECT_TRUE(daemon->state().activeSession) << "nothing purged";
}

TEST_F(UninstallerTest, ACancelAFailureOrALeftoverKeepsTheDataAndPutsTheKeeperBack) {
    const struct {
        UninstallOutcome outcome;
        std::optional<QString> progress;
    } cases[] = {
        {UninstallOutcome::cancelled, std::nullopt},
        {UninstallOutcome::failed, QString("Could not remove Halven Moor. Nothing was changed.")},
        // What is left keeps the data with it, for a second try to finish.
        {UninstallOutcome::partlyRemoved,
         QString("Halven Moor was only partly removed. Some of its files are still in "
                 "/home/you/.local/opt/halvenmoor.")},
    };
    for (const auto& c : cases) {
        platform->calls.clear();
        keeperCalls.clear();
        keeperOn = true;
        platform->outcome = c.outcome;
        platform->left = "/home/you/.local/opt/halvenmoor";
        start(Tier::gentle, 3600);
        Uninstaller uninstaller(services(), platform);
        EXPECT_EQ(run(uninstaller), false);
        EXPECT_EQ(uninstaller.progress(), c.progress);
        EXPECT_EQ(platform->calls, std::vector<std::string>{"remove"});
        EXPECT_EQ(keeperCalls, (std::vector<bool>{false, true}));
        EXPECT_TRUE(daemon->state().activeSession) << "the daemon's state is untouched";
        daemon->purgeForUninstall();
    }
}

TEST_F(UninstallerTest, ARemovalPurgesTheDaemonRemovesTheDataAndQuits) {
    const struct {
        bool keep;
        bool background;
        std::vector<std::string> calls;
        std::vector<bool> keeper;
    } cases[] = {
        {false, false, {"remove", "remove data", "boot out agents", "quit"}, {false}},
        {true,
         false,
         {"remove with password", "stop keep agent", "remove data", "boot out agents", "quit"},
         {}},
        {true, true, {"remove with password", "remove data", "boot out agents", "quit"}, {}},
        {false, true, {"remove", "remove data", "boot out agents", "quit"}, {}},
    };
    for (const auto& c : cases) {
        platform->calls.clear();
        platform->keep = c.keep;
        platform->outcome = UninstallOutcome::removed;
        keeperCalls.clear();
        keeperOn = true;
        background = c.background;
        start(Tier::gentle, 3600);
        Uninstaller uninstaller(services(), platform);
        EXPECT_EQ(run(uninstaller), true);
        EXPECT_EQ(platform->calls, c.calls);
        EXPECT_EQ(keeperCalls, c.keeper);
        EXPECT_FALSE(daemon->state().activeSession) << "the gentle session ended in the purge";
        EXPECT_EQ(uninstaller.progress(), "Removing Halven Moor…");
    }
}

// The titles of a confirmation's buttons, in the order they are laid out.
QStringList buttonTitles(SheetConfirmation* sheet) {
    QStringList titles;
    for (SheetButton* button : sheet->buttons()) {
        titles.append(button->text());
    }
    return titles;
}

SheetButton* buttonTitled(SheetConfirmation* sheet, const QString& title) {
    for (SheetButton* button : sheet->buttons()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

TEST_F(UninstallerTest, TheSectionSaysWhyItCantAndStartsOnlyAfterConfirmation) {
    Uninstaller uninstaller(services(), platform);
    bool unavailable = true;
    testing::FakeLockQuestions sectionLocks;
    sectionLocks.somethingLocked = [&unavailable] { return unavailable; };
    UninstallSection section(uninstaller, &sectionLocks);
    EXPECT_EQ(section.label()->text(), "Unavailable while a block or session is locked");
    EXPECT_FALSE(section.button()->isEnabled());

    unavailable = false;
    section.refresh();
    EXPECT_EQ(section.label()->text(), "Deletes all blocks, schedules and history");
    ASSERT_TRUE(section.button()->isEnabled());
    section.button()->click();
    ASSERT_NE(section.confirmation(), nullptr);
    EXPECT_EQ(section.confirmation()->title(), "Uninstall Halven Moor?");
    EXPECT_EQ(section.confirmation()->message(),
              "Every block, schedule and session record is deleted. This cannot be undone.");
    // "Cancel" comes first, where the layout starts, in either direction.
    EXPECT_EQ(buttonTitles(section.confirmation()), QStringList({"Cancel", "Uninstall"}));
    section.confirmation()->show();
    const auto leading = [&](SheetButton* button) {
        return section.confirmation()->isRightToLeft() ? -button->geometry().right()
                                                       : button->geometry().left();
    };
    EXPECT_LT(leading(buttonTitled(section.confirmation(), "Cancel")),
              leading(buttonTitled(section.confirmation(), "Uninstall")));
    buttonTitled(section.confirmation(), "Cancel")->click();
    EXPECT_EQ(section.confirmation(), nullptr);
    EXPECT_TRUE(platform->calls.empty());

    // Escape is "Cancel".
    section.button()->click();
    QTest::keyClick(section.confirmation(), Qt::Key_Escape);
    EXPECT_EQ(section.confirmation(), nullptr);
    EXPECT_TRUE(platform->calls.empty());

    section.button()->click();
    buttonTitled(section.confirmation(), "Uninstall")->click();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !platform->calls.empty() && platform->calls.back() == "quit"; }, 10000));
    EXPECT_EQ(section.label()->text(), "Removing Halven Moor…");

    platform->isInstalled = false;
    Uninstaller building(services(), platform);
    UninstallSection fromBuild(building, nullptr);
    EXPECT_EQ(fromBuild.label()->text(), "This copy runs from its build folder, so it can't remove itself.");
    EXPECT_FALSE(fromBuild.button()->isVisibleTo(&fromBuild));
}

// A lock that begins while the question is open: the section takes the
// question back within a second, and an "Uninstall" pressed before it did
// is refused by the uninstaller, before anything is touched.
TEST_F(UninstallerTest, ALockThatBeginsWhileTheQuestionIsOpenTakesItBack) {
    Uninstaller uninstaller(services(), platform);
    bool locked = false;
    testing::FakeLockQuestions sectionLocks;
    sectionLocks.somethingLocked = [&locked] { return locked; };
    UninstallSection section(uninstaller, &sectionLocks);
    section.show();
    section.button()->click();
    ASSERT_NE(section.confirmation(), nullptr);
    locked = true;
    blockLocked = true;
    buttonTitled(section.confirmation(), "Uninstall")->click();
    EXPECT_EQ(uninstaller.progress(), "Unavailable while a block or session is locked");
    EXPECT_TRUE(platform->calls.empty());
    EXPECT_TRUE(keeperCalls.empty());

    locked = false;
    section.refresh();
    section.button()->click();
    QPointer<SheetConfirmation> question = section.confirmation();
    ASSERT_TRUE(question);
    locked = true;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return question.isNull() && section.confirmation() == nullptr; }, 10000));
    EXPECT_FALSE(section.button()->isEnabled());
    EXPECT_TRUE(platform->calls.empty());
}

} // namespace
} // namespace halvenmoor
