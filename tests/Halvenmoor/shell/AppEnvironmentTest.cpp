#include "Halvenmoor/shell/AppEnvironment.h"

#include <fstream>
#include <future>
#include <mutex>

#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "Halvenmoor/blocks/BlockEditor.h"
#include "Halvenmoor/blocks/BlockEditorModel.h"
#include "Halvenmoor/blocks/BlockListRow.h"
#include "Halvenmoor/blocks/BlocksView.h"
#include "Halvenmoor/browser/BrowserBlocker.h"
#include "Halvenmoor/enforcement/DaemonFeed.h"
#include "Halvenmoor/enforcement/LockGuardSection.h"
#include "Halvenmoor/locks/LockSheet.h"
#include "Halvenmoor/locks/NoPasteTextField.h"
#include "Halvenmoor/locks/SettingsLockScreens.h"
#include "Halvenmoor/locks/UnlockSheet.h"
#include "Halvenmoor/locks/UnlockSheetModel.h"
#include "Halvenmoor/places/PlaceLockForm.h"
#include "Halvenmoor/schedules/ScheduleEditor.h"
#include "Halvenmoor/schedules/SchedulesView.h"
#include "Halvenmoor/settings/BackgroundSection.h"
#include "Halvenmoor/settings/UninstallSection.h"
#include "Halvenmoor/shell/ActivationPolicy.h"
#include "Halvenmoor/shell/BlocksWiring.h"
#include "Halvenmoor/shell/HalvenmoorApp.h"
#include "Halvenmoor/shell/LocksWiring.h"
#include "Halvenmoor/shell/MainWindow.h"
#include "Halvenmoor/shell/MenuBarExtra.h"
#include "Halvenmoor/shell/MenuBarPanel.h"
#include "Halvenmoor/shell/RootGate.h"
#include "Halvenmoor/shell/SchedulesWiring.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/MenuField.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/SheetConfirmation.h"
#include "Halvenmoor/ui/ToggleRow.h"
#include "HalvenmoorCore/model/HourMinute.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Json.h"
#include "platform/CommandRunner.h"
#include "platform/CurrentUser.h"
#include "platform/desktop/HandOver.h"
#include "platform/desktop/NotificationCenter.h"
#include "platform/desktop/ShowWindowSignal.h"
#include "tests/Halvenmoor/enforcement/EnforcementTestSupport.h"
#include "tests/Halvenmoor/places/FakeLocation.h"
#include "tests/platform/desktop/MemorySecrets.h"
#include "tests/platform/desktop/PrivateSessionBus.h"
#include "tests/support/AppScopes.h"
#include "tests/support/FreeLoopbackPort.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/RecordingNotifications.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
using testing::await;
using testing::waitUntil;

// Running apps that never quit, and the processes asked to.
class StubbornApps final : public ProcessScanner {
  public:
    explicit StubbornApps(std::vector<std::string> bundleIDs) {
        std::int32_t pid = 100;
        for (auto& bundleID : bundleIDs) {
            apps_.push_back(RunningApp{pid++, std::move(bundleID), currentUserID()});
        }
    }
    std::vector<RunningApp> scan() override { return apps_; }
    void terminate(std::int32_t pid) override {
        std::lock_guard lock(mutex_);
        for (const auto& app : apps_) {
            if (app.pid == pid) {
                asked_.push_back(app.bundleID);
            }
        }
    }
    std::optional<std::uint32_t> uid(std::int32_t) override { return currentUserID(); }
    std::vector<std::string> takeAsked() {
        std::lock_guard lock(mutex_);
        return std::exchange(asked_, {});
    }

  private:
    std::vector<RunningApp> apps_;
    std::mutex mutex_;
    std::vector<std::string> asked_;
};

// The apps one tick of the daemon asks to close. The daemon ticks by itself
// too: what is queued before runs first, and an app asked twice counts once.
std::set<std::string> sweptApps(DaemonClient& client, StubbornApps& apps) {
    await(client, [](Daemon&) {});
    apps.takeAsked();
    await(client, [](Daemon& daemon) { daemon.tick(); });
    const auto asked = apps.takeAsked();
    return std::set<std::string>(asked.begin(), asked.end());
}

Schedule scheduleFor(const Block& block) {
    Schedule schedule;
    schedule.id = Uuid::random();
    schedule.blockID = block.id;
    schedule.weekdays = {Weekday::monday};
    schedule.start = HourMinute{9, 0};
    schedule.end = HourMinute{10, 0};
    return schedule;
}

TEST(DaemonFeedTest, SetsLandInTheOrderTheyWereDecided) {
    auto clock = std::make_shared<testing::FakeClock>();
    auto scanner = std::make_shared<StubbornApps>(
        std::vector<std::string>{"org.example.A", "org.example.B", "org.example.C"});
    DaemonClient client(testing::fakeCollaborators(clock, std::make_shared<testing::MemoryStore>(), scanner));
    DaemonFeed feed(client);

    std::vector<ScheduleSet> sets;
    for (int i = 0; i < 20; ++i) {
        const Block block = testing::makeBlock("Block " + std::to_string(i));
        sets.push_back(ScheduleSet{{scheduleFor(block)}, {block}});
        feed.setSchedules(sets.back());
        feed.setStandingApps({i % 3 == 0 ? "org.example.A" : "org.example.B"});
    }
    feed.setStandingApps({"org.example.C"});
    const DaemonState state = testing::stateOf(client);
    EXPECT_EQ(state.schedules, sets.back().schedules);
    EXPECT_EQ(state.scheduledBlocks, sets.back().blocks);

    // Only the newest standing set is in force: a sweep closes C alone.
    scanner->takeAsked();
    await(client, [](Daemon& daemon) { daemon.tick(); });
    EXPECT_EQ(scanner->takeAsked(), (std::vector<std::string>{"org.example.C"}));
}

class AppEnvironmentTest : public ::testing::Test {
  protected:
    std::unique_ptr<AppEnvironment> make(std::optional<QDBusConnection> showWindowBus = std::nullopt) {
        AppEnvironment::Dependencies dependencies;
        dependencies.daemon = testing::fakeCollaborators(clock_, store_, scanner_);
        dependencies.dataFolder = std::filesystem::path(dir_.path().toStdString()) / "data";
        dependencies.blocks.domains = [](PresetID) { return std::vector<std::string>{}; };
        dependencies.daemonTick = 20ms;
        dependencies.monitorPause = 20ms;
        dependencies.notifications = center_;
        dependencies.agentPaths.autostartFolder =
            std::filesystem::path(dir_.path().toStdString()) / "autostart";
        dependencies.agentPaths.userUnitFolder = std::filesystem::path(dir_.path().toStdString()) / "units";
        dependencies.agentPaths.systemUnitFolder =
            std::filesystem::path(dir_.path().toStdString()) / "system";
        dependencies.agentPaths.executable = "/opt/elsewhere/bin/Halvenmoor";
        dependencies.defaults = &*defaults_;
        dependencies.installPrefix = std::filesystem::path(dir_.path().toStdString()) / "prefix";
        dependencies.clock = clock_;
        dependencies.listenForShowWindow = showWindowBus.has_value();
        dependencies.showWindowBus = std::move(showWindowBus);
        // A port of its own, so a running app and parallel tests never meet.
        dependencies.blockPage.firstPort = static_cast<std::uint16_t>(blockPagePort_);
        dependencies.blockPage.portCount = 1;
        // The desktop's keychain and positioning are never touched by tests.
        dependencies.secrets = &secrets_;
        dependencies.location = [record = location_] {
            return std::make_unique<testing::FakeLocation>(record);
        };
        dependencies.uninstall = uninstall_;
        return std::make_unique<AppEnvironment>(std::move(dependencies));
    }

    std::shared_ptr<testing::FakeClock> clock_ = std::make_shared<testing::FakeClock>();
    std::shared_ptr<testing::RecordingCenter> center_ = std::make_shared<testing::RecordingCenter>();
    std::shared_ptr<testing::MemoryStore> store_ = std::make_shared<testing::MemoryStore>();
    std::shared_ptr<ProcessScanner> scanner_;
    QTemporaryDir dir_;
    testing::ScratchDefaults defaults_;
    int blockPagePort_ = testing::freeLoopbackPort();
    testing::MemorySecrets secrets_;
    std::shared_ptr<testing::FakeLocation::Record> location_ =
        std::make_shared<testing::FakeLocation::Record>();
    std::shared_ptr<UninstallPlatform> uninstall_;
};

TEST_F(AppEnvironmentTest, TheConnectorsCallsReachTheSameStoresAsTheScreens) {
    auto env = make();
    ASSERT_NE(env->control(), nullptr);
    EXPECT_TRUE(env->control()->isListening());
    const std::string socket =
        (std::filesystem::path(dir_.path().toStdString()) / "data" / "control.sock").string();
    // Sent from a worker thread: the main thread runs the call meanwhile.
    auto made = std::async(std::launch::async, [&] {
        return ControlChannel::send(
            {"create_block",
             *JSONValue::parse(R"({"name":"From Chat","apps":["org.example.Chat"],"on":false})")},
            socket, 10);
    });
    ASSERT_TRUE(waitUntil([&] { return made.wait_for(0s) == std::future_status::ready; }));
    const ControlChannel::Reply reply = made.get();
    // No such app is installed here, so nothing is made, and it says why.
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.text.starts_with("Nothing could be added, so no block was made. ")) << reply.text;

    auto added = std::async(std::launch::async, [&] {
        return ControlChannel::send(
            {"create_block", *JSONValue::parse(R"({"name":"From Chat","sites":["example.com"],"on":false})")},
            socket, 10);
    });
    ASSERT_TRUE(waitUntil([&] { return added.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(added.get().ok);
    const auto& blocks = env->blocks().blocks();
    const auto found = std::find_if(blocks.begin(), blocks.end(),
                                    [](const Block& block) { return block.name == "From Chat"; });
    ASSERT_NE(found, blocks.end());
    EXPECT_EQ(found->websites, (std::vector<WebsiteRule>{{"example.com", false}}));
}

TEST_F(AppEnvironmentTest, StartsTheDaemonAndPushesTheSchedulesAtTheFirstAnswer) {
    auto env = make();
    EXPECT_EQ(env->opens().offeredUpTo(), clock_->now());
    EXPECT_FALSE(env->enforcement().pushedSchedules());
    ASSERT_TRUE(waitUntil([&] { return env->monitor().reachable(); }));
    EXPECT_TRUE(env->enforcement().pushedSchedules());
    EXPECT_TRUE(env->client().isStarted());
    // The browser blocker is the daemon's web enforcer.
    EXPECT_TRUE(waitUntil([&] { return testing::stateOf(env->client()).filterAvailable; }));
    // The block page listens, and blocked tabs are sent to it.
    EXPECT_TRUE(waitUntil([&] { return env->blockPage().port() == blockPagePort_; }));
    EXPECT_TRUE(env->browsers()
                    ->blockPageURL("Social", "x.test")
                    .startsWith(QStringLiteral("http://127.0.0.1:%1/?").arg(blockPagePort_)));
    // Nothing locked, nothing guarded; an app run from outside the install
    // folder registers no login agent by itself.
    EXPECT_FALSE(env->lockGuard().locked());
    EXPECT_FALSE(env->locks().isAnyBlockLocked());
    EXPECT_FALSE(env->locks().isSettingsLockEngaged());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_.path().toStdString()) / "autostart"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_.path().toStdString()) / "units"));
}

// A block switched on in the store reaches the daemon, which closes its
// app at the next sweep; switched off again, the app is left alone.
TEST_F(AppEnvironmentTest, ASwitchedOnBlockOfTheStoreClosesItsApp) {
    auto apps =
        std::make_shared<StubbornApps>(std::vector<std::string>{"org.example.Game", "org.example.Mail"});
    scanner_ = apps;
    auto env = make();
    ASSERT_TRUE(waitUntil([&] { return env->monitor().reachable(); }));
    ASSERT_FALSE(env->blocks().blocks().empty()) << "a first run makes the premade blocks";
    const auto sweep = [&] { return sweptApps(env->client(), *apps); };
    EXPECT_TRUE(sweep().empty()) << "the premade blocks are off";

    Block games = env->blocks().blocks()[0];
    games.apps = {AppRule{"org.example.Game", "Game", std::nullopt}};
    games.isEnabled = true;
    ASSERT_TRUE(env->blocks().save(games, false, false));
    EXPECT_EQ(sweep(), std::set<std::string>{"org.example.Game"});
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::path(dir_.path().toStdString()) / "data/blocks.json"));

    games.isEnabled = false;
    ASSERT_TRUE(env->blocks().save(games, false, false));
    EXPECT_TRUE(sweep().empty());
}

// An installed copy whose removal asks for the administrator's password
// through a stand-in for pkexec: a program that waits until the test lets
// it go, then answers as a dismissed prompt does.
class PromptingPlatform final : public UninstallPlatform {
  public:
    explicit PromptingPlatform(std::filesystem::path folder) : folder_(std::move(folder)) {
        testing::writeExecutable(folder_ / "pkexec",
                                 "#!/bin/sh\ntouch \"$1/open\"\n"
                                 "while [ ! -e \"$1/answered\" ]; do sleep 0.05; done\nexit 126\n");
    }
    bool keepAgentPresent() const override { return true; }
    bool installed() const override { return true; }
    UninstallRemoval removeApp(bool) override {
        const auto result = SpawnCommandRunner().run({(folder_ / "pkexec").string(), folder_.string()});
        return result.started && result.exitStatus == 126 ? UninstallOutcome::cancelled
                                                          : UninstallOutcome::failed;
    }
    void stopKeepAgent() override {}
    void removeUserData(std::function<void()> done) override { done(); }
    void bootOutAgents() override {}
    void quit() override {}

    bool promptOpen() const { return std::filesystem::exists(folder_ / "open"); }
    void answer() const { std::ofstream(folder_ / "answered").put('1'); }

  private:
    std::filesystem::path folder_;
};

// While the administrator's prompt is open, which may be for minutes, the
// daemon ticks, answers and closes blocked apps as ever.
TEST_F(AppEnvironmentTest, TheDaemonGoesOnWhileTheAdministratorsPromptIsOpen) {
    auto apps = std::make_shared<StubbornApps>(std::vector<std::string>{"org.example.Game"});
    scanner_ = apps;
    auto prompting = std::make_shared<PromptingPlatform>(std::filesystem::path(dir_.path().toStdString()));
    uninstall_ = prompting;
    auto env = make();
    // Answered before the environment goes, whatever the test found.
    const std::shared_ptr<void> answerAtEnd(nullptr, [&prompting](void*) { prompting->answer(); });
    ASSERT_TRUE(waitUntil([&] { return env->monitor().reachable(); }));
    std::optional<bool> answered;
    env->uninstaller().uninstall([&answered](bool removed) { answered = removed; });
    ASSERT_TRUE(waitUntil([&] { return prompting->promptOpen(); }, 20s));

    int ticks = 0;
    QObject::connect(&env->client(), &DaemonClient::ticked, &env->client(), [&ticks] { ++ticks; });
    EXPECT_TRUE(waitUntil([&] { return ticks >= 3; }, 10s)) << "the daemon ticks";
    Block games = env->blocks().blocks()[0];
    games.apps = {AppRule{"org.example.Game", "Game", std::nullopt}};
    games.isEnabled = true;
    ASSERT_TRUE(env->blocks().save(games, false, false));
    apps->takeAsked();
    EXPECT_TRUE(waitUntil([&] { return !apps->takeAsked().empty(); }, 10s)) << "blocked apps close";
    EXPECT_FALSE(answered.has_value()) << "the prompt is still open";

    prompting->answer();
    ASSERT_TRUE(waitUntil([&] { return answered.has_value(); }, 20s));
    EXPECT_FALSE(*answered);
    EXPECT_EQ(env->uninstaller().progress(), std::nullopt);
}

// A block made in the editor with the container's services is stored,
// switched on in the same save, and its app is closed; deleting it from the
// editor stops that.
TEST_F(AppEnvironmentTest, ABlockMadeInTheEditorIsStoredAndEnforced) {
    auto apps = std::make_shared<StubbornApps>(std::vector<std::string>{"org.example.Game"});
    scanner_ = apps;
    auto env = make();
    ASSERT_TRUE(waitUntil([&] { return env->monitor().reachable(); }));
    const std::size_t before = env->blocks().blocks().size();

    Block fresh = BlocksScreenModel::newBlock();
    fresh.name = "  Games  ";
    BlockEditorModel editor(blockEditorServices(*env), fresh, true);
    editor.block().apps = {AppRule{"org.example.Game", "Game", std::nullopt}};
    editor.sites().text = "games.example";
    ASSERT_EQ(editor.save(true), BlockEditorModel::Result::dismiss);

    const auto stored = env->blocks().block(fresh.id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->name, "Games");
    EXPECT_TRUE(stored->isEnabled);
    ASSERT_EQ(stored->websites.size(), 1u);
    EXPECT_EQ(stored->websites[0].pattern, "games.example");
    EXPECT_EQ(env->blocks().blocks().size(), before + 1);

    const auto sweep = [&] { return sweptApps(env->client(), *apps); };
    EXPECT_EQ(sweep(), std::set<std::string>{"org.example.Game"});

    BlockEditorModel again(blockEditorServices(*env), *stored, false);
    EXPECT_TRUE(again.showsDelete());
    again.deleteBlock();
    EXPECT_FALSE(env->blocks().block(fresh.id).has_value());
    EXPECT_TRUE(sweep().empty());
}

// The settings lock is read from the data folder at start; while it covers
// blocks and is engaged a switched-on block can't be switched off, and an
// open window from an unlock lifts that until "Lock now" ends it.
TEST_F(AppEnvironmentTest, TheStoredSettingsLockHoldsBlocksUntilItsWindowOpens) {
    const auto data = std::filesystem::path(dir_.path().toStdString()) / "data";
    std::filesystem::create_directories(data);
    std::ofstream(data / "settings-lock.json") << R"({"lock":{"delay":{"seconds":600}},"coversBlocks":true})";
    auto env = make();
    EXPECT_EQ(env->settingsLock().value(), (SettingsLock{BlockLock::delay(600), true}));
    EXPECT_TRUE(env->locks().isSettingsLockEngaged());

    ASSERT_FALSE(env->blocks().blocks().empty());
    Block block = env->blocks().blocks()[0];
    block.isEnabled = true;
    ASSERT_TRUE(env->blocks().save(block, false, false));
    EXPECT_TRUE(env->locks().isBlockLocked(block));
    block.isEnabled = false;
    EXPECT_FALSE(env->blocks().save(block, false, false)) << "the cover holds it";

    env->settingsLock().setOpenUntil(env->locks().lockTime() + SettingsLock::openTime);
    EXPECT_FALSE(env->locks().isSettingsLockEngaged());
    block.isEnabled = true;
    EXPECT_FALSE(env->locks().isBlockLocked(block));

    env->settingsLock().setOpenUntil(std::nullopt);
    EXPECT_TRUE(env->locks().isSettingsLockEngaged());
    EXPECT_TRUE(env->locks().isBlockLocked(block));
    EXPECT_FALSE(env->settingsLock().setLock(BlockLock::none())) << "only once it is open";

    env->settingsLock().setOpenUntil(env->locks().lockTime() + SettingsLock::openTime);
    EXPECT_TRUE(env->settingsLock().setLock(BlockLock::none()));
    EXPECT_FALSE(env->locks().isBlockLocked(block));
    EXPECT_EQ(parseJson(testing::fileContents(data / "settings-lock.json")),
              parseJson(R"({"lock":{"none":{}},"coversBlocks":true})"));
}

// The unlock sheet the app opens for a stored block meets its lock and
// switches the block off through the store.
TEST_F(AppEnvironmentTest, TheUnlockSheetOfABlockSwitchesItOff) {
    auto env = make();
    ASSERT_FALSE(env->blocks().blocks().empty());
    Block block = env->blocks().blocks()[0];
    block.isEnabled = true;
    block.lock = BlockLock::delay(0);
    ASSERT_TRUE(env->blocks().save(block, false, false));
    EXPECT_TRUE(env->locks().isBlockLocked(block));
    QWidget window;
    env->sheets().openUnlockSheet(block, &window);
    UnlockSheet* sheet = window.findChild<UnlockSheet*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->actionButton()->isEnabled());
    sheet->actionButton()->click();
    EXPECT_FALSE(env->blocks().block(block.id)->isEnabled);
}

// A lock chosen in the sheet is written into the stored block, holds it
// against every change, and only its own rule lifts it.
TEST_F(AppEnvironmentTest, ALockSetInTheSheetHoldsUntilItsRuleLiftsIt) {
    auto env = make();
    Block block = env->blocks().blocks()[0];
    block.isEnabled = true;
    block.websites.clear();
    block.presets.clear();
    block.apps = {AppRule{.bundleID = "org.example.Editor", .displayName = "Editor", .path = std::nullopt}};
    ASSERT_TRUE(env->blocks().save(block, false, false));
    QWidget window;
    env->sheets().openLockSheet(block, &window);
    LockSheet* sheet = window.findChild<LockSheet*>();
    ASSERT_NE(sheet, nullptr);
    sheet->choose(LockKind::randomText);
    sheet->mainButton()->click();
    ASSERT_NE(sheet->confirmation(), nullptr);
    for (QAbstractButton* button : sheet->confirmation()->buttons()) {
        if (button->text() == localized(QStringLiteral("Set lock"))) {
            button->click();
        }
    }
    const Block locked = *env->blocks().block(block.id);
    EXPECT_EQ(locked.lock, BlockLock::randomText(ChallengeSpec::standard()));
    EXPECT_TRUE(env->locks().isBlockLocked(locked));
    Block off = locked;
    off.isEnabled = false;
    EXPECT_FALSE(env->blocks().save(off, false, false)) << "held by its lock";

    env->sheets().openUnlockSheet(locked, &window);
    UnlockSheet* unlock = window.findChild<UnlockSheet*>();
    ASSERT_NE(unlock, nullptr);
    QTest::keyClicks(unlock->typingField(), unlock->model().code().chopped(1));
    EXPECT_TRUE(env->blocks().block(block.id)->isEnabled) << "one key short";
    QTest::keyClicks(unlock->typingField(), unlock->model().code().right(1));
    EXPECT_FALSE(env->blocks().block(block.id)->isEnabled);
}

// The settings lock chosen from its section is handed over without a
// question and written to its own file.
TEST_F(AppEnvironmentTest, TheSettingsLockChosenInItsSectionIsStored) {
    auto env = make();
    QWidget window;
    settingsLockServices(*env).chooseLock(&window);
    LockSheet* sheet = window.findChild<LockSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->model().block().name, localized(QStringLiteral("Settings")).toStdString());
    sheet->choose(LockKind::delay);
    sheet->mainButton()->click();
    EXPECT_EQ(sheet->confirmation(), nullptr);
    EXPECT_EQ(env->settingsLock().value().lock, BlockLock::delay(60));
    EXPECT_TRUE(env->locks().isSettingsLockEngaged());
    std::ifstream file(std::filesystem::path(dir_.path().toStdString()) / "data/settings-lock.json");
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(written.find(R"({"delay":{"seconds":60}})"), std::string::npos) << written;
}

// Meeting the settings lock opens it, and the blocks it covers, for ten
// minutes; the sheet says when it has closed.
TEST_F(AppEnvironmentTest, TheSettingsUnlockOpensTheSettingsForTenMinutes) {
    auto env = make();
    env->settingsLock().setCoversBlocks(true);
    env->settingsLock().setLock(BlockLock::delay(0));
    EXPECT_TRUE(env->locks().isSettingsLockEngaged());
    QWidget window;
    int closed = 0;
    env->sheets().openSettingsUnlock(UnlockPurpose::blocks, QStringLiteral("Deep Work"), &window,
                                     [&] { ++closed; });
    UnlockSheet* sheet = window.findChild<UnlockSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->model().block().name, "Deep Work");
    EXPECT_EQ(sheet->model().backOffID(), QStringLiteral("settings"));
    sheet->actionButton()->click();
    EXPECT_EQ(env->settingsLock().openUntil(), clock_->now() + SettingsLock::openTime);
    EXPECT_FALSE(env->locks().isSettingsLockEngaged());
    EXPECT_EQ(closed, 1);
}

// ---- Sheets left open while a lock begins -----------------------------------------

class SheetRaceTest : public AppEnvironmentTest {
  protected:
    // A time range from a minute from now for three hours, every day.
    BlockLock rangeFromNextMinute(const AppEnvironment& env) const {
        const Calendar calendar = Calendar::current();
        return BlockLock::timeRange(hourMinuteOf(calendar, env.locks().lockTime() + 60),
                                    hourMinuteOf(calendar, env.locks().lockTime() + 3 * 3600),
                                    std::set<Weekday>(allWeekdays.begin(), allWeekdays.end()));
    }

    std::filesystem::path data() const { return std::filesystem::path(dir_.path().toStdString()) / "data"; }

    // The first block, on, closing one app, locked from a minute from now.
    Block lockedSoon(AppEnvironment& env) const {
        Block block = env.blocks().blocks()[0];
        block.isEnabled = true;
        block.websites.clear();
        block.presets.clear();
        block.apps = {
            AppRule{.bundleID = "org.example.Editor", .displayName = "Editor", .path = std::nullopt}};
        block.lock = rangeFromNextMinute(env);
        EXPECT_TRUE(env.blocks().save(block, false, false));
        return block;
    }

    // The login agent's autostart entry, there while it is registered.
    bool agentRegistered() const {
        return std::filesystem::exists(std::filesystem::path(dir_.path().toStdString()) / "autostart" /
                                       XdgLoginAgent::autostartName);
    }
};

// "Change…" opened on the settings lock before its time range began, "None"
// chosen after it began: the lock must still be in the file.
TEST_F(SheetRaceTest, TheSettingsLockSheetCantRemoveALockThatHasBegun) {
    auto env = make();
    const BlockLock range = rangeFromNextMinute(*env);
    env->settingsLock().setLock(range);
    ASSERT_FALSE(env->locks().isSettingsLockEngaged());
    QWidget window;
    settingsLockServices(*env).chooseLock(&window);
    QPointer<LockSheet> sheet = window.findChild<LockSheet*>();
    ASSERT_TRUE(sheet);
    sheet->choose(LockKind::none);

    clock_->advance(120);
    ASSERT_TRUE(env->locks().isSettingsLockEngaged());
    sheet->mainButton()->click();
    EXPECT_EQ(env->settingsLock().value().lock, range);
    EXPECT_EQ(decode<SettingsLock>(parseJson(testing::fileContents(data() / "settings-lock.json")),
                                   JsonCodec::reference())
                  .lock,
              range);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 10000)) << "the sheet closes";
}

// A sheet nobody touches closes by itself once the lock begins; the lock
// sheet of a block likewise once the block's own lock begins.
TEST_F(SheetRaceTest, LockSheetsCloseAtOnceWhenWhatTheyEditIsLocked) {
    auto env = make();
    Block block = env->blocks().blocks()[0];
    block.isEnabled = true;
    block.websites.clear();
    block.presets.clear();
    block.apps = {AppRule{.bundleID = "org.example.Editor", .displayName = "Editor", .path = std::nullopt}};
    block.lock = rangeFromNextMinute(*env);
    ASSERT_TRUE(env->blocks().save(block, false, false));
    env->settingsLock().setLock(rangeFromNextMinute(*env));
    QWidget window;
    env->sheets().openLockSheet(block, &window);
    QPointer<LockSheet> onBlock = window.findChild<LockSheet*>();
    settingsLockServices(*env).chooseLock(&window);
    QPointer<LockSheet> onSettings;
    for (LockSheet* sheet : window.findChildren<LockSheet*>()) {
        if (sheet != onBlock) {
            onSettings = sheet;
        }
    }
    ASSERT_TRUE(onBlock && onSettings);

    clock_->advance(120);
    EXPECT_TRUE(QTest::qWaitFor([&] { return onBlock.isNull() && onSettings.isNull(); }, 10000));
    EXPECT_EQ(env->blocks().block(block.id)->lock, block.lock);
}

// The block editor over a block whose lock begins: within a second it shows
// the lock, the site removed meanwhile is back, and a save adds only.
TEST_F(SheetRaceTest, TheBlockEditorTurnsToAddingOnlyWhenTheLockBegins) {
    auto env = make();
    Block block = env->blocks().blocks()[0];
    block.isEnabled = true;
    block.presets.clear();
    block.websites = {{"a.example", false}, {"b.example", false}};
    block.lock = rangeFromNextMinute(*env);
    // No browser is connected here; locking websites in is this test's choice.
    ASSERT_TRUE(env->blocks().save(block, false, /*allowSiteLock=*/true));
    BlockEditor editor(blockEditorServices(*env), block, false);
    editor.show();
    editor.model().block().websites.pop_back();
    editor.refresh();
    ASSERT_FALSE(editor.banner()->isVisible());

    clock_->advance(120);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.banner()->isVisible(); }, 10000));
    EXPECT_EQ(editor.model().block().websites, block.websites);
    editor.model().sites().text = "c.example";
    EXPECT_EQ(editor.model().saveAdditions(), BlockEditorModel::Result::dismiss);
    EXPECT_EQ(env->blocks().block(block.id)->websites,
              (std::vector<WebsiteRule>{{"a.example", false}, {"b.example", false}, {"c.example", false}}));
}

// ---- Screens left open while a lock begins ------------------------------------------

// Settings › Background shown while a block's time range begins: the switch
// turns disabled and says why within a second, and a click that reaches it
// anyway leaves the login agent registered, so quitting leaves blocking on.
TEST_F(SheetRaceTest, TheKeepBlockingSwitchStaysOnOnceALockHasBegun) {
    auto env = make();
    ASSERT_TRUE(env->background().setEnabled(true));
    ASSERT_EQ(env->background().status(), BackgroundKeeper::Status::enabled);
    lockedSoon(*env);
    BackgroundSection clicked(env->background());
    BackgroundSection leftAlone(env->background());
    clicked.show();
    leftAlone.show();
    ASSERT_TRUE(clicked.toggleRow()->isOn() && clicked.toggleRow()->isEnabled());

    clock_->advance(120);
    ASSERT_TRUE(env->locks().isSomethingLocked());
    // Clicked before the section looked again.
    clicked.toggleRow()->request(false);
    EXPECT_TRUE(agentRegistered());
    EXPECT_EQ(env->background().status(), BackgroundKeeper::Status::enabled);
    EXPECT_TRUE(clicked.toggleRow()->isOn());
    EXPECT_FALSE(env->background().setEnabled(false));
    EXPECT_TRUE(agentRegistered());

    EXPECT_TRUE(QTest::qWaitFor([&] { return !leftAlone.toggleRow()->isEnabled(); }, 10000));
    EXPECT_TRUE(leftAlone.toggleRow()->isOn());
    EXPECT_EQ(leftAlone.toggleRow()->detail(),
              localized(QStringLiteral("Can't be turned off while something is locked.")));
}

// The lock guard's switches likewise: a switch on when the lock begins
// stays on, whatever reaches it, and the section follows within a second.
TEST_F(SheetRaceTest, TheLockGuardSwitchesStayOnOnceALockHasBegun) {
    auto env = make();
    env->defaults().setValue(QLatin1String(LockGuard::activityMonitorKey), true);
    lockedSoon(*env);
    LockGuardSection section(LockGuardSwitches(env->defaults(), &env->locks()));
    section.show();
    ToggleRow* row = section.activityRow();
    ASSERT_TRUE(row->isOn() && row->isEnabled());

    clock_->advance(120);
    row->request(false);
    EXPECT_TRUE(env->defaults().value(QLatin1String(LockGuard::activityMonitorKey)).toBool());
    EXPECT_TRUE(row->isOn());
    EXPECT_FALSE(row->isEnabled());
}

// The settings lock's section shown while its time range begins: turning
// the cover off is refused by the store, as is any other lock in its place,
// and the page gives way to the locked view within a second.
TEST_F(SheetRaceTest, TheSettingsLockCantBeLoosenedOnceItHasBegun) {
    auto env = make();
    const BlockLock range = rangeFromNextMinute(*env);
    ASSERT_TRUE(env->settingsLock().setLock(range));
    ASSERT_TRUE(env->settingsLock().setCoversBlocks(true));
    SettingsLockSection section(settingsLockServices(*env));
    section.show();
    ASSERT_TRUE(section.coverRow()->isOn());

    clock_->advance(120);
    ASSERT_TRUE(env->locks().isSettingsLockEngaged());
    section.coverRow()->request(false);
    EXPECT_TRUE(env->settingsLock().value().coversBlocks);
    EXPECT_TRUE(section.coverRow()->isOn());
    EXPECT_FALSE(env->settingsLock().setLock(BlockLock::none()));
    EXPECT_EQ(env->settingsLock().value(), (SettingsLock{range, true}));
    EXPECT_EQ(decode<SettingsLock>(parseJson(testing::fileContents(data() / "settings-lock.json")),
                                   JsonCodec::reference()),
              (SettingsLock{range, true}));

    // Opened by its unlock, it can be changed again.
    env->settingsLock().setOpenUntil(env->locks().lockTime() + SettingsLock::openTime);
    EXPECT_TRUE(env->settingsLock().setCoversBlocks(false));
    EXPECT_TRUE(env->settingsLock().setLock(BlockLock::none()));
}

// Uninstalling: the question asked before the lock began is taken back,
// and an "Uninstall" pressed first is refused before anything is touched.
TEST_F(SheetRaceTest, UninstallingIsRefusedOnceALockHasBegun) {
    auto prompting = std::make_shared<PromptingPlatform>(std::filesystem::path(dir_.path().toStdString()));
    uninstall_ = prompting;
    auto env = make();
    const std::shared_ptr<void> answerAtEnd(nullptr, [&prompting](void*) { prompting->answer(); });
    lockedSoon(*env);
    UninstallSection section(env->uninstaller(), &env->locks());
    section.show();
    ASSERT_TRUE(section.button()->isEnabled());
    section.confirm();
    ASSERT_NE(section.confirmation(), nullptr);

    clock_->advance(120);
    QPointer<SheetConfirmation> question = section.confirmation();
    env->uninstaller().uninstall();
    EXPECT_EQ(env->uninstaller().progress(),
              localized(QStringLiteral("Unavailable while a block or session is locked")));
    EXPECT_FALSE(prompting->promptOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return question.isNull(); }, 10000)) << "the question closes";
    EXPECT_FALSE(section.button()->isEnabled());
}

// The blocks screen: a delete confirmed after the block's lock began keeps
// the block and says so; a question left open closes by itself; the row's
// switch then asks for the unlock instead of switching off.
TEST_F(SheetRaceTest, ABlockLockedWhileItsDeleteIsAskedStays) {
    auto env = make();
    const Block block = lockedSoon(*env);
    std::vector<Uuid> unlocks;
    BlocksServices services = blocksServices(*env);
    services.openUnlockSheet = [&unlocks](const Block& shown) { unlocks.push_back(shown.id); };
    BlocksView view(std::move(services));
    view.show();
    view.askToDelete(block);
    ASSERT_NE(view.alert(), nullptr);

    clock_->advance(120);
    // "Delete", pressed before the screen looked again.
    for (QAbstractButton* button : view.alert()->buttons()) {
        if (button->text() == localized(QStringLiteral("Delete"))) {
            button->click();
        }
    }
    EXPECT_TRUE(env->blocks().block(block.id)) << "the store keeps the locked block";
    ASSERT_NE(view.alert(), nullptr);
    EXPECT_EQ(view.alert()->text(),
              localized(QStringLiteral("This block is locked now, so it wasn't deleted.")));
    view.alert()->reject();

    view.askToDelete(block);
    QPointer<QMessageBox> question = view.alert();
    ASSERT_TRUE(question);
    EXPECT_TRUE(QTest::qWaitFor([&] { return question.isNull(); }, 10000)) << "the question closes";
    EXPECT_TRUE(env->blocks().block(block.id));

    view.model().setEnabled(block.id, false);
    EXPECT_TRUE(env->blocks().block(block.id)->isEnabled);
    EXPECT_EQ(unlocks, std::vector<Uuid>{block.id});
}

// The schedules screen: an enabled schedule's editor open when the settings
// lock over the blocks begins; a Delete that reaches it first keeps the
// schedule, in the store and in its file, and the editor closes.
TEST_F(SheetRaceTest, AScheduleDeletedAsTheSettingsLockBeginsStays) {
    auto env = make();
    Schedule schedule = scheduleFor(env->blocks().blocks()[0]);
    schedule.enabled = true;
    env->schedules().upsert(schedule);
    ASSERT_TRUE(env->settingsLock().setLock(rangeFromNextMinute(*env)));
    ASSERT_TRUE(env->settingsLock().setCoversBlocks(true));
    QWidget window;
    SchedulesView view(schedulesServices(*env, &window), &window);
    view.select(schedule);
    QPointer<ScheduleEditor> editor = view.editor();
    ASSERT_TRUE(editor && editor->deleteButton());

    clock_->advance(120);
    ASSERT_TRUE(env->schedules().isProtected(schedule.id));
    editor->deleteButton()->click();
    EXPECT_EQ(env->schedules().schedules(), std::vector<Schedule>{schedule});
    const auto stored = SchedulesStore::read(testing::fileContents(data() / "schedules.json"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->elements, std::vector<Schedule>{schedule});
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull() || !editor->isVisible(); }, 10000))
        << "the editor closes";
}

// The block editor's delete, confirmed after the lock began: the block
// stays and the editor, turned to adding only, says why.
TEST_F(SheetRaceTest, TheBlockEditorsDeleteKeepsABlockLockedSince) {
    auto env = make();
    const Block block = lockedSoon(*env);
    BlockEditor editor(blockEditorServices(*env), block, false);
    editor.show();
    ASSERT_TRUE(editor.model().showsDelete());

    clock_->advance(120);
    EXPECT_EQ(editor.model().deleteBlock(), BlockEditorModel::Result::stay);
    EXPECT_TRUE(env->blocks().block(block.id));
    editor.refresh();
    ASSERT_TRUE(editor.model().footer().message);
    EXPECT_EQ(editor.model().footer().message->shown(),
              localized(QStringLiteral("This block is locked now, so it wasn't deleted.")));
    EXPECT_FALSE(editor.model().showsDelete());
}

// The tray's quick start lists the stored blocks, follows the store, and
// starts a session of the chosen stored block.
TEST_F(AppEnvironmentTest, TheQuickStartOffersAndStartsStoredBlocks) {
    auto env = make();
    MenuBarPanel panel;
    HalvenmoorApp::connectQuickStart(panel, *env);
    panel.setBrowsers({true, true, std::nullopt});
    const std::size_t stored = env->blocks().blocks().size();
    ASSERT_GT(stored, 0u);
    EXPECT_EQ(panel.blockField()->items()->actions().size(), static_cast<qsizetype>(stored));

    Block games = testing::makeBlock("Games", {"org.example.Game"});
    ASSERT_TRUE(env->blocks().save(games, false, false));
    EXPECT_EQ(panel.blockField()->items()->actions().size(), static_cast<qsizetype>(stored + 1));
    EXPECT_FALSE(panel.blockField()->items()->actions().back()->icon().isNull()) << "each with its picture";

    panel.selectBlock(games.id);
    ASSERT_TRUE(panel.canStart());
    panel.start();
    ASSERT_TRUE(waitUntil([&] { return !panel.isBusy(); }));
    EXPECT_FALSE(panel.error());
    const auto session = testing::stateOf(env->client()).activeSession;
    ASSERT_TRUE(session);
    EXPECT_EQ(session->blockID, games.id);
    EXPECT_EQ(session->blockName, "Games");
}

TEST_F(AppEnvironmentTest, SessionsStartAsThisUserAndRefusalsPassUnchanged) {
    auto env = make();
    const Block block = testing::makeBlock("Games", {"org.example.Game"});

    std::optional<DaemonReply<Session>> reply;
    QObject context;
    env->startSession(StartSessionRequest{block, Tier::gentle, 1500}, &context,
                      [&reply](const DaemonReply<Session>& r) { reply = r; });
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    ASSERT_TRUE(reply->ok());
    EXPECT_EQ(reply->value().ownerUID, currentUserID());
    EXPECT_EQ(reply->value().blockName, "Games");

    reply.reset();
    env->startSession(StartSessionRequest{block, Tier::gentle, 1500}, &context,
                      [&reply](const DaemonReply<Session>& r) { reply = r; });
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    try {
        reply->value();
        ADD_FAILURE() << "a second session started";
    } catch (const SessionError& error) {
        EXPECT_EQ(error.kind(), SessionError::Kind::alreadyActive);
    }
}

TEST_F(AppEnvironmentTest, BlockedItemsOfASessionReachTheNotifier) {
    auto env = make();
    const Block block = testing::makeBlock("Games", {"org.example.Game"});
    std::optional<DaemonReply<Session>> reply;
    QObject context;
    env->startSession(StartSessionRequest{block, Tier::gentle, 1500}, &context,
                      [&reply](const DaemonReply<Session>& r) { reply = r; });
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    env->client().post([at = clock_->now()](Daemon& daemon) {
        daemon.reportBlocked(BlockedEvent{BlockedEvent::Kind::host, "example.com", at, std::nullopt});
    });
    EXPECT_TRUE(waitUntil([&] { return center_->count(QStringLiteral("blocked-example.com")) > 0; }));
    // Polled again and again: still announced once.
    const auto polls = env->monitor().state();
    env->handleDaemonState(polls);
    env->handleDaemonState(polls);
    EXPECT_EQ(center_->count(QStringLiteral("blocked-example.com")), 1);
}

// The daemon holds the browser blocker too and queues calls on it, which
// can run after the environment is gone: then they reach nothing.
TEST_F(AppEnvironmentTest, TheBrowserBlockersCallsReachNothingOnceTheEnvironmentIsGone) {
    auto env = make();
    const std::shared_ptr<BrowserBlocker> blocker = env->browsers();
    env.reset();
    EXPECT_EQ(blocker->opensLeft("Games"), std::nullopt);
    blocker->onBlockedBy("Games");
    blocker->onClosing(BrowserBlocker::Closing{});
}

TEST_F(AppEnvironmentTest, TheBrowserBlockerWarnsWhenNoBrowserBlocksTheSessionsWebsites) {
    auto env = make();
    Block block = testing::makeBlock("Reading", {});
    block.websites = {{"example.com", false}};
    std::optional<DaemonReply<Session>> reply;
    QObject context;
    env->startSession(StartSessionRequest{block, Tier::gentle, 1500}, &context,
                      [&reply](const DaemonReply<Session>& r) { reply = r; });
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    auto posted = [&](const QString& identifier) { return center_->count(identifier) > 0; };
    // The daemon hands the session to the blocker, whose first scan finds no
    // connected browser.
    EXPECT_TRUE(waitUntil([&] { return posted(QStringLiteral("exposed")); }));
    EXPECT_TRUE(env->browsers()->hasSiteRules());

    // Its closing countdowns become notices.
    env->browsers()->onClosing({{"org.mozilla.firefox", "Firefox"}, 60, false});
    EXPECT_TRUE(posted(QStringLiteral("closing-org.mozilla.firefox")));
}

TEST_F(AppEnvironmentTest, SavesThatFailAreAnnouncedOnceUntilTheyWorkAgain) {
    store_->setFailing(true);
    auto env = make();
    std::optional<DaemonReply<Session>> reply;
    QObject context;
    env->startSession(
        StartSessionRequest{testing::makeBlock("Games", {"org.example.Game"}), Tier::gentle, 1500}, &context,
        [&reply](const DaemonReply<Session>& r) { reply = r; });
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    ASSERT_TRUE(reply->ok()); // the session runs on in memory
    const auto announced = [&] { return center_->count(QStringLiteral("save-failure")); };
    ASSERT_TRUE(waitUntil([&] { return announced() == 1; }));
    ASSERT_TRUE(testing::waitForTicks(env->client(), 3));
    EXPECT_EQ(announced(), 1);
}

TEST_F(AppEnvironmentTest, OpenOffersConsiderOnlyAppEventsAfterTheStart) {
    auto env = make();
    const Date started = env->opens().offeredUpTo();
    DaemonState state;
    state.recentBlocked = {
        BlockedEvent{BlockedEvent::Kind::app, "org.example.Before", started, std::nullopt}};
    env->opens().offerForClosedApp(state);
    EXPECT_EQ(env->opens().offeredUpTo(), started);

    state.recentBlocked.push_back(
        BlockedEvent{BlockedEvent::Kind::host, "example.com", started + 5, std::nullopt});
    env->opens().offerForClosedApp(state);
    EXPECT_EQ(env->opens().offeredUpTo(), started);

    state.recentBlocked.push_back(
        BlockedEvent{BlockedEvent::Kind::app, "org.example.A", started + 6, std::nullopt});
    state.recentBlocked.push_back(
        BlockedEvent{BlockedEvent::Kind::app, "org.example.B", started + 7, std::nullopt});
    env->opens().offerForClosedApp(state);
    EXPECT_EQ(env->opens().offeredUpTo(), started + 7);
}

// Without a boot to count on, the lock time never steps back behind the
// last poll.
TEST_F(AppEnvironmentTest, WithoutABootTheLockTimeIsTheLaterOfTheLastPollAndTheClock) {
    clock_->forgetBoot();
    auto env = make();
    ASSERT_TRUE(waitUntil([&] { return env->monitor().reachable(); }));
    const Date polled = env->monitor().now();
    clock_->set(polled - 100); // set back
    EXPECT_EQ(env->locks().lockTime(), polled);
    clock_->set(polled + 100);
    EXPECT_EQ(env->locks().lockTime(), polled + 100);
}

// ---- Locks on the boot clock ---------------------------------------------------------

class BootClockLocksTest : public AppEnvironmentTest {
  protected:
    // The app, once the daemon has anchored this boot's time line.
    std::unique_ptr<AppEnvironment> anchored() {
        auto env = make();
        EXPECT_TRUE(waitUntil([&] { return env->monitor().state().bootAnchor.has_value(); }));
        return env;
    }
};

TEST_F(BootClockLocksTest, TheLockTimeAndTheMonitorCountOnTheBootClock) {
    auto env = anchored();
    const Date before = env->locks().lockTime();
    EXPECT_EQ(before, clock_->now());
    for (const double jump : {3600.0, -3600.0}) {
        SCOPED_TRACE(jump);
        clock_->set(before + jump);
        EXPECT_EQ(env->locks().lockTime(), before);
        env->monitor().refreshState();
        ASSERT_TRUE(waitUntil([&] { return env->monitor().now() == before; }));
    }
    clock_->advance(60);
    EXPECT_EQ(env->locks().lockTime(), before + 60);
}

TEST_F(BootClockLocksTest, ATimerLockHoldsThroughAClockSetForward) {
    auto env = anchored();
    Block block = env->blocks().blocks()[0];
    block.isEnabled = true;
    block.lock = BlockLock::timer(env->locks().lockTime() + 3600);
    ASSERT_TRUE(env->blocks().save(block, false, false));

    clock_->set(clock_->now() + 2 * 3600);
    EXPECT_TRUE(env->locks().isBlockLocked(block));
    Block off = block;
    off.isEnabled = false;
    EXPECT_FALSE(env->blocks().save(off, false, false));

    clock_->advance(3600);
    EXPECT_FALSE(env->locks().isBlockLocked(block));
    EXPECT_TRUE(env->blocks().save(off, false, false));
}

// After the eighth wrong password the wait is ten minutes, and no clock
// change makes it shorter or longer; with no boot to count on, a clock set
// back still never reads past the ten minutes.
TEST_F(BootClockLocksTest, ThePasswordWaitNeitherShrinksNorGrowsWithTheClock) {
    for (const bool boot : {true, false}) {
        SCOPED_TRACE(boot ? "counted on the boot clock" : "no boot to count on");
        clock_ = std::make_shared<testing::FakeClock>();
        if (!boot) {
            clock_->forgetBoot();
        }
        auto env = boot ? anchored() : make();
        ASSERT_TRUE(waitUntil([&] { return env->monitor().reachable(); }));
        // A block of its own in each round: the first stays locked.
        Block block = env->blocks().blocks().at(boot ? 0 : 1);
        block.isEnabled = true;
        block.lock = BlockLock::password("right");
        ASSERT_TRUE(env->blocks().save(block, false, false));
        defaults_->setValue(QStringLiteral("passwordFails.") + QString::fromStdString(block.id.text()), 7);

        UnlockSheetModel model(unlockSheetServices(*env), block, UnlockPurpose::block);
        ASSERT_EQ(model.submitPassword(QStringLiteral("wrong")), UnlockSheetModel::Submit::wrong);
        EXPECT_EQ(model.secondsToWait(), 600);

        const Date wall = clock_->now();
        clock_->set(wall - 3600);
        env->monitor().refreshState();
        ASSERT_TRUE(waitUntil([&] { return env->monitor().now() < wall; }) || boot);
        EXPECT_EQ(model.secondsToWait(), 600);
        if (boot) {
            clock_->set(wall + 3600);
            EXPECT_EQ(model.secondsToWait(), 600);
            clock_->advance(600);
            EXPECT_EQ(model.secondsToWait(), 0);
        }
        defaults_->clear();
    }
}

TEST_F(AppEnvironmentTest, ShowingTheMainWindow) {
    auto env = make();
    auto& policy = ActivationPolicy::shared();

    // No main window and no way to make one: only the policy changes.
    policy.set(ActivationPolicy::Value::accessory);
    env->showMainWindow();
    EXPECT_EQ(policy.value(), ActivationPolicy::Value::regular);

    // A hidden one is brought back.
    QWidget hidden;
    hidden.setObjectName(QStringLiteral("main"));
    env->showMainWindow();
    EXPECT_TRUE(hidden.isVisible());

    // With the open-window action set, a new window comes from it instead.
    hidden.hide();
    int opened = 0;
    env->openWindowAction = [&opened] { ++opened; };
    env->showMainWindow();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(hidden.isVisible());

    // A visible one is used as it is.
    QWidget visible;
    visible.setObjectName(QStringLiteral("main-2"));
    visible.show();
    env->showMainWindow();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(hidden.isVisible());
}

TEST_F(AppEnvironmentTest, ASecondStartShowsTheClosedWindowWhereThereIsNoTray) {
    testing::PrivateSessionBus bus;
    auto env = make(bus.connect(QStringLiteral("app")));
    // The offscreen platform has no tray, like a desktop without one: the
    // tray's panel can't be reached, so the second start is the way back.
    MenuBarExtra extra;
    ASSERT_EQ(extra.trayIcon(), nullptr);
    MainWindow window;
    window.show();
    window.close();
    ActivationPolicy::shared().set(ActivationPolicy::Value::accessory);

    const QDBusConnection second = bus.connect(QStringLiteral("second"));
    HandOver::run([](double) { return true; },
                  [&second] {
                      ShowWindowSignal::post(second);
                      ShowWindowSignal::flush(second);
                  });
    EXPECT_TRUE(waitUntil([&window] { return window.isVisible(); }));
    EXPECT_EQ(ActivationPolicy::shared().value(), ActivationPolicy::Value::regular);
}

TEST_F(AppEnvironmentTest, TheRootGateShowsOnboardingUntilItIsComplete) {
    auto env = make();
    QWidget* root = nullptr;
    QWidget* onboarding = nullptr;
    RootGate gate(
        *env, *defaults_, [&root](QWidget* parent) { return root = new QWidget(parent); },
        [&onboarding](QWidget* parent) { return onboarding = new QWidget(parent); });
    EXPECT_FALSE(gate.complete());
    EXPECT_EQ(gate.current(), onboarding);

    defaults_->setValue(QLatin1String(RootGate::completeKey), true);
    gate.refresh();
    EXPECT_EQ(gate.current(), root);
    defaults_->setValue(QLatin1String(RootGate::completeKey), false);
    gate.refresh();
    EXPECT_EQ(gate.current(), onboarding);

    // Without an onboarding flow the root view is all there is.
    RootGate plain(*env, *defaults_, [](QWidget* parent) { return new QWidget(parent); });
    EXPECT_NE(plain.current(), nullptr);
}

// Before onboarding is complete the blocks the app made follow a change of
// language; a block the user renamed keeps its name, and so do all once
// onboarding is complete.
TEST_F(AppEnvironmentTest, TheRootGateRenamesGivenBlocksDuringOnboarding) {
    auto env = make();
    ASSERT_GE(env->blocks().blocks().size(), 2u);
    Block renamed = env->blocks().blocks()[1];
    renamed.name = "Mine";
    ASSERT_TRUE(env->blocks().save(renamed, false, false));
    RootGate gate(*env, *defaults_, [](QWidget* parent) { return new QWidget(parent); });
    {
        testing::LanguageScope arabic(AppLanguage::Choice::arabic);
        EXPECT_EQ(QString::fromStdString(env->blocks().blocks()[0].name),
                  localized(QStringLiteral("Deep Work")));
        EXPECT_NE(env->blocks().blocks()[0].name, "Deep Work");
        EXPECT_EQ(env->blocks().blocks()[1].name, "Mine");
    }
    EXPECT_EQ(env->blocks().blocks()[0].name, "Deep Work");

    defaults_->setValue(QLatin1String(RootGate::completeKey), true);
    gate.refresh();
    testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    EXPECT_EQ(env->blocks().blocks()[0].name, "Deep Work");
}

} // namespace
} // namespace halvenmoor

namespace halvenmoor {
namespace {

std::optional<Uuid> addPlace(AppEnvironment& env, const QString& name, double latitude) {
    // Until the store knows whether locks name places, it takes no saves.
    EXPECT_TRUE(waitUntil([&] { return !env.places().loading(); }));
    std::optional<std::optional<Uuid>> added;
    env.places().add(name, latitude, 13.4, 200, [&](std::optional<Uuid> id) { added = id; });
    EXPECT_TRUE(waitUntil([&] { return added.has_value(); }));
    return added.value_or(std::nullopt);
}

// A timed open lets its block's app through for its minutes: it counts down,
// warns once a minute before its end, and ends with the app closed again.
TEST_F(AppEnvironmentTest, ATimedOpenGrantsCountsDownWarnsOnceAndExpires) {
    auto apps = std::make_shared<StubbornApps>(std::vector<std::string>{"org.example.Game"});
    scanner_ = apps;
    auto env = make();
    ASSERT_TRUE(waitUntil([&] { return env->monitor().reachable(); }));
    Block games = env->blocks().blocks()[0];
    games.apps = {AppRule{"org.example.Game", "Game", std::nullopt}};
    games.isEnabled = true;
    games.openLimit = OpenLimit{2, 5};
    ASSERT_TRUE(env->blocks().save(games, false, false));
    const auto sweep = [&] { return sweptApps(env->client(), *apps); };
    EXPECT_EQ(sweep(), std::set<std::string>{"org.example.Game"});
    EXPECT_EQ(env->opens().state(games, clock_->now()), (OpenState{OpenState::Available{2, 2, 5}}));
    const auto offer = env->opens().offer(std::nullopt, "org.example.Game");
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->what, "Game");

    ASSERT_TRUE(env->opens().open(games.id));
    EXPECT_FALSE(env->opens().open(games.id)) << "one pass at a time";
    EXPECT_TRUE(sweep().empty()) << "the open block's app runs";
    const auto pass = env->opens().firstPass(clock_->now());
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass->until, clock_->now() + 300);

    auto warnings = [&] { return center_->count(QStringLiteral("open-ending")); };
    clock_->advance(239);
    env->handleDaemonState(env->monitor().state());
    EXPECT_EQ(warnings(), 0);
    clock_->advance(1);
    env->handleDaemonState(env->monitor().state());
    clock_->advance(30);
    env->handleDaemonState(env->monitor().state());
    EXPECT_EQ(warnings(), 1);

    clock_->advance(30);
    env->handleDaemonState(env->monitor().state());
    EXPECT_FALSE(env->opens().firstPass(clock_->now()));
    // The block page counts what is left by the block's name.
    EXPECT_EQ(env->browsers()->opensLeft(games.name), 1);
    EXPECT_EQ(env->browsers()->opensLeft("No such block"), std::nullopt);
    EXPECT_EQ(sweep(), std::set<std::string>{"org.example.Game"});
    EXPECT_EQ(env->opens().state(games, clock_->now()), (OpenState{OpenState::Available{1, 2, 5}}));
}

// Saved schedules reach the daemon; under the settings lock covering blocks
// an enabled one can't be changed.
TEST_F(AppEnvironmentTest, SchedulesAreStoredPushedAndProtectedByTheSettingsLock) {
    auto env = make();
    ASSERT_TRUE(waitUntil([&] { return env->monitor().reachable(); }));
    Schedule schedule = scheduleFor(env->blocks().blocks()[0]);
    schedule.enabled = true;
    env->schedules().upsert(schedule);
    EXPECT_TRUE(waitUntil(
        [&] { return testing::stateOf(env->client()).schedules == std::vector<Schedule>{schedule}; }));
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::path(dir_.path().toStdString()) / "data/schedules.json"));

    env->settingsLock().setCoversBlocks(true);
    env->settingsLock().setLock(BlockLock::delay(600));
    ASSERT_TRUE(env->locks().isSettingsLockEngaged());
    EXPECT_TRUE(env->schedules().isProtected(schedule.id));
    env->schedules().remove(schedule.id);
    EXPECT_EQ(env->schedules().schedules().size(), 1u);
}

// Forgetting a place takes it out of the locks that name it; a block that
// can't be saved keeps its lock, and then the place stays too.
TEST_F(AppEnvironmentTest, AForgottenPlaceLeavesEveryLockOrStaysWhenABlockCantBeSaved) {
    auto env = make();
    ASSERT_TRUE(waitUntil([&] { return !env->places().loading(); }));
    const auto home = addPlace(*env, QStringLiteral("Home"), 52.5);
    const auto work = addPlace(*env, QStringLiteral("Work"), 52.6);
    ASSERT_TRUE(home && work);
    Block block = env->blocks().blocks()[0];
    block.lock = BlockLock::location(PlaceMode::only, {*home, *work});
    ASSERT_TRUE(env->blocks().save(block, false, false));

    // The store refuses every save.
    env->blocks().store().isLocked = [](const Block&) { return true; };
    EXPECT_FALSE(env->placeForgetter().forget(*home));
    ASSERT_EQ(env->places().places().size(), 2u);
    EXPECT_EQ(env->blocks().block(block.id)->lock, block.lock);

    env->blocks().store().isLocked = [](const Block&) { return false; };
    EXPECT_TRUE(env->placeForgetter().forget(*home));
    EXPECT_EQ(env->places().places().size(), 1u);
    EXPECT_EQ(env->blocks().block(block.id)->lock, BlockLock::location(PlaceMode::only, {*work}));
}

} // namespace
} // namespace halvenmoor

namespace halvenmoor {
namespace {

// The app's places survive its restarts: sealed in the data folder under the
// key the keychain keeps.
TEST_F(AppEnvironmentTest, PlacesStaySealedAcrossRestartsOfTheApp) {
    std::vector<Place> before;
    {
        auto env = make();
        ASSERT_TRUE(addPlace(*env, QStringLiteral("Masjid"), 21.4));
        before = env->places().places();
    }
    const auto sealed = std::filesystem::path(dir_.path().toStdString()) / "data/places.sealed";
    ASSERT_TRUE(std::filesystem::exists(sealed));
    auto again = make();
    ASSERT_TRUE(waitUntil([&] { return !again->places().loading(); }));
    EXPECT_EQ(again->places().places(), before);
    EXPECT_FALSE(again->places().unreadable());
}

// Location access given once holds at the next start, before the desktop
// has answered again: the connector's status says so from the first call.
TEST_F(AppEnvironmentTest, LocationAccessGivenOnceHoldsAfterARestart) {
    const std::string socket =
        (std::filesystem::path(dir_.path().toStdString()) / "data" / "control.sock").string();
    auto locationAllowed = [&] {
        auto status = std::async(std::launch::async, [&] {
            return ControlChannel::send({"get_status", *JSONValue::parse("{}")}, socket, 10);
        });
        EXPECT_TRUE(waitUntil([&] { return status.wait_for(0s) == std::future_status::ready; }));
        const ControlChannel::Reply reply = status.get();
        EXPECT_TRUE(reply.ok) << reply.text;
        const auto parsed = JSONValue::parse(reply.text);
        EXPECT_TRUE(parsed) << reply.text;
        const JSONValue* allowed = parsed ? parsed->find("location_allowed") : nullptr;
        return allowed != nullptr && allowed->asBool() == true;
    };
    location_->state = LocationSource::notDetermined;
    {
        auto env = make();
        EXPECT_FALSE(locationAllowed());
        location_->answer(LocationSource::authorized);
        EXPECT_TRUE(locationAllowed());
    }
    location_->state = LocationSource::notDetermined;
    auto again = make();
    EXPECT_EQ(again->places().authorization(), LocationSource::authorized);
    EXPECT_TRUE(locationAllowed());
}

// A places file deleted while the app is stopped frees no place lock: the
// places its blocks' locks, or the settings lock, name count as unreadable.
TEST_F(AppEnvironmentTest, ADeletedPlacesFileKeepsThePlaceLocks) {
    const auto sealed = std::filesystem::path(dir_.path().toStdString()) / "data/places.sealed";
    for (const bool settings : {false, true}) {
        SCOPED_TRACE(settings ? "the settings lock" : "a block's lock");
        std::filesystem::remove_all(sealed.parent_path());
        secrets_.items.clear();
        Block block;
        {
            auto env = make();
            const auto library = addPlace(*env, QStringLiteral("Library"), 52.5);
            ASSERT_TRUE(library);
            const BlockLock lock = BlockLock::location(PlaceMode::except, {*library});
            block = env->blocks().blocks()[0];
            block.isEnabled = true;
            if (settings) {
                env->settingsLock().setLock(lock);
            } else {
                block.lock = lock;
            }
            ASSERT_TRUE(env->blocks().save(block, false, true));
        }
        std::filesystem::remove(sealed);
        auto again = make();
        ASSERT_TRUE(waitUntil([&] { return !again->places().loading(); }));
        EXPECT_TRUE(again->places().unreadable());
        EXPECT_FALSE(again->places().presence().placesUnreadable);
        if (settings) {
            EXPECT_TRUE(again->locks().isSettingsLockEngaged());
        } else {
            EXPECT_TRUE(again->locks().isBlockLocked(*again->blocks().block(block.id)));
        }
    }
}

// A place lock is chosen in the lock sheet through the place form: the
// place picked there is what the stored lock names.
TEST_F(AppEnvironmentTest, APlaceLockIsChosenThroughThePlaceForm) {
    auto env = make();
    const auto library = addPlace(*env, QStringLiteral("Library"), 52.5);
    ASSERT_TRUE(library);
    Block block = env->blocks().blocks()[0];
    block.websites.clear();
    block.presets.clear();
    ASSERT_TRUE(env->blocks().save(block, false, false));
    QWidget window;
    env->sheets().openLockSheet(block, &window);
    LockSheet* sheet = window.findChild<LockSheet*>();
    ASSERT_NE(sheet, nullptr);
    sheet->choose(LockKind::location);
    PlaceLockForm* form = sheet->findChild<PlaceLockForm*>();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(sheet->mainButton()->isEnabled()) << "no place chosen yet";
    form->togglePlace(*library);
    ASSERT_TRUE(sheet->mainButton()->isEnabled());
    sheet->mainButton()->click();
    ASSERT_NE(sheet->confirmation(), nullptr);
    EXPECT_TRUE(sheet->confirmation()->informativeText().contains(QStringLiteral("Library")));
    for (QAbstractButton* button : sheet->confirmation()->buttons()) {
        if (button->text() == localized(QStringLiteral("Set lock"))) {
            button->click();
        }
    }
    EXPECT_EQ(env->blocks().block(block.id)->lock, BlockLock::location(PlaceMode::only, {*library}));
}

TEST_F(AppEnvironmentTest, TheLockGuardsNoticeReachesTheNotchAndItsIslandShowsNothingElse) {
    auto env = make();
    ASSERT_NE(env->notchController(), nullptr);
    env->guardNotice(LockGuard::Closed::activityMonitor);
    const auto& pulse = env->notch().pulse();
    ASSERT_TRUE(pulse && pulse->is<NotchPulse::Milestone>());
    EXPECT_EQ(pulse->get<NotchPulse::Milestone>()->icon, QStringLiteral("lock.fill"));
    EXPECT_EQ(pulse->get<NotchPulse::Milestone>()->title, localized(QStringLiteral("Closed while locked.")));
    // A drawn notch shows no milestone while nothing asked for it.
    env->notchController()->update();
    EXPECT_EQ(env->notchController()->window(), nullptr);
}

} // namespace
} // namespace halvenmoor
