#include "Halvenmoor/enforcement/LockGuard.h"

#include <csignal>
#include <mutex>

#include <QSettings>
#include <QTemporaryDir>

#include "tests/Halvenmoor/enforcement/EnforcementTestSupport.h"
#include "tests/support/FakeWorkspace.h"

namespace halvenmoor {
namespace {

using namespace testing;

// The guard lists on its own thread; these fakes are set up and read on the
// main thread between passes, when no listing runs.

class FakePanes final : public PaneScanner {
  public:
    std::vector<PaneProcess> paneProcesses() override {
        std::lock_guard lock(mutex);
        ++scans;
        return panes;
    }
    std::mutex mutex;
    std::vector<PaneProcess> panes;
    int scans = 0;
};

class FakeSignaller final : public ProcessSignaller {
  public:
    bool terminate(const ProcessIdentity& process) override { return signal(process, SIGTERM); }
    bool signal(const ProcessIdentity& process, int signalNumber) override {
        sent.emplace_back(process.pid, signalNumber);
        return true;
    }
    std::vector<std::pair<std::int32_t, int>> sent;
};

// Every process it is asked about runs, unless listed as gone.
class FakeTable final : public ProcessTable {
  public:
    std::vector<ProcessInfo> listWhere(const std::function<bool(std::string_view)>&) const override {
        return {};
    }
    std::optional<ProcessInfo> lookup(std::int32_t) const override { return std::nullopt; }
    std::optional<std::uint64_t> startTime(std::int32_t pid) const override {
        std::lock_guard lock(mutex);
        if (gone.count(pid) != 0) {
            return std::nullopt;
        }
        return 1000 + static_cast<std::uint64_t>(pid);
    }
    mutable std::mutex mutex;
    std::set<std::int32_t> gone;
};

WorkspaceApp app(const std::string& bundleID, std::int32_t pid) {
    WorkspaceApp running;
    running.bundleID = bundleID;
    running.name = bundleID;
    running.desktopFile = "/usr/share/applications/" + bundleID + ".desktop";
    running.process = ProcessInfo{pid, "/usr/bin/" + bundleID, 1000, 1000 + static_cast<std::uint64_t>(pid)};
    return running;
}

// A settings app's process, opened on a guarded panel or on none.
PaneProcess pane(std::int32_t pid, std::optional<SettingsPane> which = std::nullopt) {
    return PaneProcess{ProcessIdentity{pid, 1000 + static_cast<std::uint64_t>(pid)}, which};
}

const std::string monitorID(LockGuard::activityMonitorBundleID);

using Signals = std::vector<std::pair<std::int32_t, int>>;

class LockGuardTest : public ::testing::Test {
  protected:
    LockGuardTest() {
        guard = std::make_unique<LockGuard>(
            LockGuard::Platform{workspace, panes, signaller, table, &defaults, clock}, nullptr,
            1h); // passes run only when a test asks, after the first
        guard->onClosed = [this](LockGuard::Closed reason) { reports.push_back(reason); };
        QObject::connect(guard.get(), &LockGuard::passFinished, [this] { ++passes; });
    }

    void setSwitches(bool activityMonitor, bool settings) {
        defaults.setValue(LockGuard::activityMonitorKey, activityMonitor);
        defaults.setValue(LockGuard::systemSettingsKey, settings);
    }

    void lock() {
        const int before = passes;
        guard->setLocked(true);
        ASSERT_TRUE(waitUntil([&] { return passes > before; }));
    }

    void pass() {
        const int before = passes;
        guard->tick();
        ASSERT_TRUE(waitUntil([&] { return passes > before; }));
    }

    Signals takeSignals() { return std::exchange(signaller->sent, {}); }

    QTemporaryDir folder;
    QSettings defaults{folder.filePath("defaults.ini"), QSettings::IniFormat};
    std::shared_ptr<testing::FakeWorkspace> workspace = std::make_shared<testing::FakeWorkspace>();
    std::shared_ptr<FakePanes> panes = std::make_shared<FakePanes>();
    std::shared_ptr<FakeSignaller> signaller = std::make_shared<FakeSignaller>();
    std::shared_ptr<FakeTable> table = std::make_shared<FakeTable>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::unique_ptr<LockGuard> guard;
    std::vector<LockGuard::Closed> reports;
    int passes = 0;
};

TEST_F(LockGuardTest, WithBothSwitchesOffNothingCloses) {
    workspace->setApps({app(monitorID, 10)});
    panes->panes = {pane(20), pane(21, SettingsPane::dateAndTime)};
    pass(); // not locked
    lock();
    pass();
    EXPECT_TRUE(workspace->terminated().empty());
    EXPECT_TRUE(signaller->sent.empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(LockGuardTest, TheSystemMonitorIsAskedOnceThenForcedAfterTwoSeconds) {
    setSwitches(true, false);
    workspace->setApps({app(monitorID, 10)});
    lock();
    EXPECT_EQ(workspace->terminated(), std::vector<std::int32_t>{10});
    EXPECT_EQ(reports, std::vector{LockGuard::Closed::activityMonitor});

    clock->advance(2s); // not more than 2 s yet
    pass();
    EXPECT_TRUE(workspace->forced().empty());
    clock->advance(1ms);
    pass();
    pass();
    EXPECT_EQ(workspace->forced(), (std::vector<std::int32_t>{10, 10}));
    EXPECT_EQ(workspace->terminated().size(), 1u);
    EXPECT_EQ(reports.size(), 1u);

    // Gone, then opened again under a new pid: a new request and a new report.
    table->gone.insert(10);
    workspace->setApps({app(monitorID, 11)});
    pass();
    EXPECT_EQ(workspace->terminated(), (std::vector<std::int32_t>{10, 11}));
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(LockGuardTest, ASettingsAppOpenBeforeTheLockIsEndedQuietly) {
    setSwitches(false, true);
    panes->panes = {pane(20)};
    lock();
    EXPECT_EQ(guard->quiet().size(), 1u);
    EXPECT_EQ(takeSignals(), (Signals{{20, SIGTERM}}));
    pass();
    EXPECT_TRUE(takeSignals().empty());
    // One that ignores the request is ended all the same, still unreported.
    clock->advance(2001ms);
    pass();
    EXPECT_EQ(takeSignals(), (Signals{{20, SIGKILL}}));
    EXPECT_TRUE(reports.empty());
}

// Its panels live in one window, so what it was opened on doesn't matter.
TEST_F(LockGuardTest, ASettingsAppOpenedDuringTheLockIsClosedWhateverItShows) {
    const struct {
        const char* what;
        std::int32_t pid;
        std::optional<SettingsPane> shown;
    } cases[] = {
        {"opened on no panel", 21, std::nullopt},
        {"opened on Date & Time", 22, SettingsPane::dateAndTime},
        {"opened on the startup applications", 23, SettingsPane::loginItems},
    };
    setSwitches(false, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        guard->setLocked(false);
        lock();
        const std::int32_t pid = c.pid;
        panes->panes = {pane(pid, c.shown)};
        pass();
        EXPECT_EQ(takeSignals(), (Signals{{pid, SIGTERM}}));
        EXPECT_EQ(reports, std::vector{LockGuard::Closed::settingsPage});

        pass();
        EXPECT_TRUE(takeSignals().empty());
        clock->advance(2001ms);
        pass();
        EXPECT_EQ(takeSignals(), (Signals{{pid, SIGKILL}}));
        EXPECT_EQ(reports.size(), 1u);
        table->gone.insert(pid);
        panes->panes = {};
        pass();
    }
}

TEST_F(LockGuardTest, SettingsProcessesOpenedTogetherMakeOneReport) {
    setSwitches(false, true);
    lock();
    panes->panes = {pane(30), pane(31)};
    pass();
    EXPECT_EQ(takeSignals(), (Signals{{30, SIGTERM}, {31, SIGTERM}}));
    EXPECT_EQ(reports, std::vector{LockGuard::Closed::settingsPage});

    // Opened again later under a new pid: a new request and a new report.
    table->gone.insert({30, 31});
    panes->panes = {pane(32)};
    pass();
    EXPECT_EQ(takeSignals(), (Signals{{32, SIGTERM}}));
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(LockGuardTest, WhileABrowserConnectsSettingsAppsAreLeftAloneThenEndedQuietly) {
    setSwitches(false, true);
    bool connecting = true;
    guard->isConnecting = [&connecting] { return connecting; };
    lock();
    panes->panes = {pane(21, SettingsPane::usersAndGroups)};
    pass();
    EXPECT_EQ(guard->quiet().size(), 1u);
    EXPECT_TRUE(signaller->sent.empty());

    connecting = false;
    pass();
    EXPECT_EQ(takeSignals(), (Signals{{21, SIGTERM}}));
    EXPECT_TRUE(reports.empty());
}

TEST_F(LockGuardTest, WhileTheAgentAwaitsApprovalASettingsAppOnTheStartupPanelStaysOpen) {
    setSwitches(false, true);
    bool awaiting = true;
    guard->awaitsApproval = [&awaiting] { return awaiting; };
    lock();
    panes->panes = {pane(21, SettingsPane::loginItems), pane(22), pane(23, SettingsPane::dateAndTime)};
    pass();
    EXPECT_EQ(takeSignals(), (Signals{{22, SIGTERM}, {23, SIGTERM}}));
    EXPECT_EQ(reports.size(), 1u);

    // Once the approval no longer waits, the one left open is new.
    awaiting = false;
    table->gone.insert({22, 23});
    panes->panes = {pane(21, SettingsPane::loginItems)};
    pass();
    EXPECT_EQ(takeSignals(), (Signals{{21, SIGTERM}}));
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(LockGuardTest, WithItsSwitchOffNoSettingsAppIsLookedFor) {
    setSwitches(true, false);
    panes->panes = {pane(21)};
    lock();
    const int scans = panes->scans; // the snapshot taken when the lock began
    pass();
    EXPECT_EQ(panes->scans, scans);
    EXPECT_TRUE(signaller->sent.empty());
}

TEST_F(LockGuardTest, LockingAgainWhilePollingChangesNothing) {
    setSwitches(false, true);
    lock();
    const int scans = panes->scans;
    panes->panes = {pane(21)};
    guard->setLocked(true);
    EXPECT_TRUE(guard->isPolling());
    EXPECT_TRUE(guard->quiet().empty());
    EXPECT_EQ(panes->scans, scans);

    guard->setLocked(false);
    EXPECT_FALSE(guard->isPolling());
    EXPECT_FALSE(guard->locked());
}

TEST_F(LockGuardTest, PollsWhileLocked) {
    guard = std::make_unique<LockGuard>(
        LockGuard::Platform{workspace, panes, signaller, table, &defaults, clock}, nullptr, 5ms);
    QObject::connect(guard.get(), &LockGuard::passFinished, [this] { ++passes; });
    guard->setLocked(true);
    EXPECT_TRUE(waitUntil([&] { return passes >= 3; }));
    guard->setLocked(false);
    const int stopped = passes;
    bool waited = false;
    QTimer::singleShot(50, [&waited] { waited = true; });
    ASSERT_TRUE(waitUntil([&] { return waited; }));
    EXPECT_LE(passes, stopped + 1); // a pass under way may still end
}

} // namespace
} // namespace halvenmoor
