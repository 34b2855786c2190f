#include "platform/ProcProcessTable.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "PlatformTestSupport.h"
#include "tests/support/FakeClock.h"

namespace halvenmoor {
namespace {

using testing::Child;
using testing::TempFolder;

// A stat line whose fields 3 to 52 are numbered after themselves, with the
// start time (field 22) given.
std::string statLine(const std::string& pidAndComm, const std::string& startTime) {
    std::string line = pidAndComm + " S";
    for (int field = 4; field <= 52; ++field) {
        line += " " + (field == 22 ? startTime : std::to_string(field));
    }
    return line + "\n";
}

TEST(ProcProcessTable, ReadsTheStartTimeAfterTheLastParenthesis) {
    struct Case {
        std::string line;
        std::optional<std::uint64_t> startTime;
    };
    const std::vector<Case> cases{
        {statLine("1234 (sleep)", "987654"), 987654},
        {statLine("42 (a) b (c) )", "77"), 77}, // ") " and spaces inside the name
        {statLine("42 ())))", "18446744073709551615"), 18446744073709551615ULL},
        {statLine("42 (x 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20)", "5"), 5},
        {statLine("42 (sleep)", "-5"), std::nullopt},
        {statLine("42 (sleep)", "12x"), std::nullopt},
        {statLine("42 (sleep)", "18446744073709551616"), std::nullopt}, // does not fit
        {"42 (sleep) S 1 2 3", std::nullopt},                           // cut short
        {"42 sleep S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProcProcessTable::parseStartTime(c.line), c.startTime) << c.line;
    }
}

TEST(ProcProcessTable, ReadsTheRealUidFromStatus) {
    const std::string status = "Name:\tUid: fake\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t7\n"
                               "Uid:\t1000\t0\t0\t0\nGid:\t1000\t1000\t1000\t1000\n";
    EXPECT_EQ(ProcProcessTable::parseRealUid(status), 1000u);
    EXPECT_EQ(ProcProcessTable::parseRealUid("Uid:  0 0 0 0"), 0u);
    EXPECT_EQ(ProcProcessTable::parseRealUid("Gid:\t5\n"), std::nullopt);
    EXPECT_EQ(ProcProcessTable::parseRealUid("Uid:\t\n"), std::nullopt);
    EXPECT_EQ(ProcProcessTable::parseRealUid("Uid:\t-1\t0\n"), std::nullopt);
    EXPECT_EQ(ProcProcessTable::parseRealUid("Uid:\t99999999999\t0\n"), std::nullopt);
}

TEST(ProcProcessTable, ListsAProcessTreeLaidOutInAFolder) {
    TempFolder proc;
    auto addProcess = [&](const std::string& pid, const std::string& exe, const std::string& stat,
                          const std::string& status) {
        std::filesystem::create_directories(proc / pid);
        if (!exe.empty()) {
            std::filesystem::create_symlink(exe, proc / pid / "exe");
        }
        proc.write(pid + "/stat", stat);
        proc.write(pid + "/status", status);
    };
    addProcess("7", "/usr/bin/editor", statLine("7 (editor)", "500"),
               "Name:\teditor\nUid:\t1000\t1000\t1000\t1000\n");
    addProcess("12", "/opt/app/bin (deleted)", statLine("12 (a (b))", "900"), "Uid:\t0\t0\t0\t0\n");
    addProcess("13", "", statLine("13 (kthread)", "1"), "Uid:\t0\t0\t0\t0\n");        // no executable
    addProcess("14", "relative/path", statLine("14 (x)", "1"), "Uid:\t0\t0\t0\t0\n"); // not absolute
    addProcess("15", "/usr/bin/gone", "15 (gone", "Uid:\t0\t0\t0\t0\n");              // unreadable stat
    addProcess("16", "/usr/bin/odd", statLine("16 (odd)", "3"), "Name:\todd\n");      // no Uid line
    std::filesystem::create_directories(proc / "self");
    std::filesystem::create_directories(proc / "007");

    ProcProcessTable table(proc.path());
    const auto listed = table.list();
    const std::vector<ProcessInfo> expected{{7, "/usr/bin/editor", 1000, 500}, {12, "/opt/app/bin", 0, 900}};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(table.lookup(12), expected[1]);

    std::vector<std::string> offered;
    const auto wanted = table.listWhere([&](std::string_view path) {
        offered.emplace_back(path);
        return path == "/opt/app/bin";
    });
    EXPECT_EQ(wanted, std::vector<ProcessInfo>{expected[1]});
    EXPECT_EQ(offered,
              (std::vector<std::string>{"/usr/bin/editor", "/opt/app/bin", "/usr/bin/gone", "/usr/bin/odd"}));

    EXPECT_EQ(table.lookup(13), std::nullopt);
    EXPECT_EQ(table.startTime(13), 1u); // a process without a readable executable still has an identity
    EXPECT_EQ(table.startTime(99), std::nullopt);
    EXPECT_TRUE(table.isRunning({7, 500}));
    EXPECT_FALSE(table.isRunning({7, 501}));
}

TEST(ProcProcessTable, SeesARealChildWithItsProgramOwnerAndStartTime) {
    TempFolder folder;
    const auto program = folder.copyProgram(testing::sleepProgram(), "bin/halvenmoor-sleep");
    Child child(program, {"30"});
    ProcProcessTable table;

    const auto all = table.list();
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const auto& p) { return p.pid == child.pid(); });
    ASSERT_NE(found, all.end());
    EXPECT_EQ(found->executable, program.string());
    EXPECT_EQ(found->uid, ::getuid());
    EXPECT_GT(found->startTime, 0u);
    EXPECT_EQ(table.lookup(child.pid()), *found);
    EXPECT_EQ(table.startTime(child.pid()), found->startTime);
    EXPECT_TRUE(
        std::is_sorted(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; }));

    // A program file removed while it runs is still reported under its path.
    std::filesystem::remove(program);
    ASSERT_TRUE(table.lookup(child.pid()));
    EXPECT_EQ(table.lookup(child.pid())->executable, program.string());

    ::kill(child.pid(), SIGKILL);
    child.waitForSignal();
    EXPECT_EQ(table.lookup(child.pid()), std::nullopt);
    EXPECT_EQ(table.startTime(child.pid()), std::nullopt);
}

// A procfs laid out in a folder, with a clock the test moves, for a table
// that remembers what it read.
class RememberingTable : public ::testing::Test {
  protected:
    static constexpr std::chrono::milliseconds young{2000};
    static constexpr std::chrono::milliseconds settled{5000};

    void addProcess(int pid, const std::string& exe, const std::string& uid = "1000") {
        std::filesystem::create_directories(proc / std::to_string(pid));
        setProgram(pid, exe);
        proc.write(std::to_string(pid) + "/stat",
                   statLine(std::to_string(pid) + " (p)", std::to_string(100 + pid)));
        proc.write(std::to_string(pid) + "/status", "Uid:\t" + uid + "\t0\t0\t0\n");
    }
    void setProgram(int pid, const std::string& exe) {
        const auto link = proc / std::to_string(pid) / "exe";
        std::filesystem::remove(link);
        std::filesystem::create_symlink(exe, link);
    }
    // What the kernel shows when a process started or ended: the tasks
    // counted and the last pid handed out.
    void processesChanged(int lastPid = 4242) {
        proc.write("loadavg",
                   "0.00 0.00 0.00 1/" + std::to_string(++tasks) + " " + std::to_string(lastPid) + "\n");
    }

    std::vector<std::string> programs(const std::function<bool(std::string_view)>& wanted = nullptr) {
        std::vector<std::string> found;
        for (const auto& process : table.listWhere(wanted)) {
            found.push_back(std::to_string(process.pid) + " " + process.executable);
        }
        return found;
    }

    TempFolder proc;
    int tasks = 100;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    ProcProcessTable table{proc.path(), {.young = young, .settled = settled, .clock = clock}};
};

TEST_F(RememberingTable, ReadsNewProcessesAtOnceAndProgramChangesWithinItsBounds) {
    processesChanged();
    addProcess(10, "/usr/bin/shell");
    EXPECT_EQ(programs(), std::vector<std::string>{"10 /usr/bin/shell"});

    // While young, a process is read on every listing: a launch script that
    // hands over to its program is seen as that program straight away.
    clock->advance(std::chrono::milliseconds(500));
    setProgram(10, "/usr/lib/browser/browser");
    EXPECT_EQ(programs(), std::vector<std::string>{"10 /usr/lib/browser/browser"});

    // Settled, it is trusted for a while, and read again within `settled`.
    clock->advance(young);
    EXPECT_EQ(programs(), std::vector<std::string>{"10 /usr/lib/browser/browser"});
    setProgram(10, "/usr/bin/game");
    clock->advance(std::chrono::milliseconds(500));
    EXPECT_EQ(programs(), std::vector<std::string>{"10 /usr/lib/browser/browser"});
    clock->advance(settled);
    EXPECT_EQ(programs(), std::vector<std::string>{"10 /usr/bin/game"});

    // A new process is read on the first listing after it started.
    processesChanged();
    addProcess(11, "/usr/bin/editor");
    clock->advance(std::chrono::milliseconds(500));
    EXPECT_EQ(programs(), (std::vector<std::string>{"10 /usr/bin/game", "11 /usr/bin/editor"}));
}

TEST_F(RememberingTable, ListsTheFolderAgainOnlyWhenProcessesCameOrWentOrTooLongPassed) {
    processesChanged();
    addProcess(10, "/usr/bin/shell");
    addProcess(11, "/usr/bin/editor");
    ASSERT_EQ(programs().size(), 2u);
    clock->advance(young);
    ASSERT_EQ(programs().size(), 2u);

    // Nothing in loadavg changed, so the folder isn't listed again yet, and
    // the settled process isn't read again yet either.
    std::filesystem::remove_all(proc / "11");
    clock->advance(std::chrono::milliseconds(500));
    EXPECT_EQ(programs().size(), 2u);
    // ...but it is once `settled` passed since the last listing.
    clock->advance(settled);
    EXPECT_EQ(programs(), std::vector<std::string>{"10 /usr/bin/shell"});

    // A pid that comes back after it was gone is a new process, read afresh.
    addProcess(11, "/usr/bin/game");
    processesChanged();
    clock->advance(std::chrono::milliseconds(500));
    EXPECT_EQ(programs(), (std::vector<std::string>{"10 /usr/bin/shell", "11 /usr/bin/game"}));

    // Without a readable loadavg every listing reads the folder.
    std::filesystem::remove(proc / "loadavg");
    std::filesystem::remove_all(proc / "11");
    clock->advance(std::chrono::milliseconds(500));
    EXPECT_EQ(programs(), std::vector<std::string>{"10 /usr/bin/shell"});
}

TEST_F(RememberingTable, ReadsOwnerAndStartTimeOnlyForWantedProcessesAndAgainAfterARead) {
    processesChanged();
    addProcess(10, "/usr/bin/shell");
    addProcess(12, "/usr/bin/monitor", "1000");
    const auto wanted = [](std::string_view path) { return path == "/usr/bin/monitor"; };
    ASSERT_EQ(table.listWhere(wanted), (std::vector<ProcessInfo>{{12, "/usr/bin/monitor", 1000, 112}}));

    // The owner is remembered with the program, and read again with it.
    clock->advance(young);
    ASSERT_EQ(table.listWhere(wanted).size(), 1u);
    proc.write("12/status", "Uid:\t0\t0\t0\t0\n");
    clock->advance(std::chrono::milliseconds(500));
    EXPECT_EQ(table.listWhere(wanted).at(0).uid, 1000u);
    clock->advance(settled);
    EXPECT_EQ(table.listWhere(wanted).at(0).uid, 0u);

    // A process that can't be read any more (ended, not yet reaped) drops out
    // once it is read again.
    std::filesystem::remove(proc / "12" / "exe");
    clock->advance(settled);
    EXPECT_TRUE(table.listWhere(wanted).empty());
}

TEST_F(RememberingTable, LooksOnlyAtThePidsHandedOutSinceAndAgainAtTheWantedOnes) {
    const auto wanted = [](std::string_view path) { return path.starts_with("/opt/"); };
    const auto wantedPrograms = [&] { return programs(wanted); };
    addProcess(10, "/opt/editor");
    addProcess(20, "/usr/bin/shell");
    processesChanged(20);
    ASSERT_EQ(wantedPrograms(), std::vector<std::string>{"10 /opt/editor"});

    // Two processes started: the kernel handed out 21 and 22. What lies in
    // the folder under another pid is left for the next listing of it.
    addProcess(15, "/opt/stray");
    addProcess(21, "/opt/game");
    addProcess(22, "/usr/bin/cat");
    processesChanged(22);
    clock->advance(std::chrono::milliseconds(500));
    EXPECT_EQ(wantedPrograms(), (std::vector<std::string>{"10 /opt/editor", "21 /opt/game"}));

    // A thread's id comes from the same count; procfs shows it under that
    // id too, but it is no process of its own.
    addProcess(23, "/opt/game");
    proc.write("23/status", "Tgid:\t21\nUid:\t1000\t0\t0\t0\n");
    processesChanged(23);
    clock->advance(std::chrono::milliseconds(500));
    EXPECT_EQ(wantedPrograms(), (std::vector<std::string>{"10 /opt/editor", "21 /opt/game"}));

    // A process ended: the wanted ones are read again, and the one gone drops out.
    std::filesystem::remove_all(proc / "21");
    processesChanged(23);
    clock->advance(std::chrono::milliseconds(500));
    EXPECT_EQ(wantedPrograms(), std::vector<std::string>{"10 /opt/editor"});

    // A pid handed out again, after a turn of the count, is a new process.
    addProcess(21, "/opt/viewer");
    processesChanged(21);
    clock->advance(std::chrono::milliseconds(500));
    EXPECT_EQ(wantedPrograms(),
              (std::vector<std::string>{"10 /opt/editor", "15 /opt/stray", "21 /opt/viewer"}));

    // Once `settled` passed the folder is listed all the same.
    std::filesystem::remove_all(proc / "15");
    clock->advance(settled);
    EXPECT_EQ(wantedPrograms(), (std::vector<std::string>{"10 /opt/editor", "21 /opt/viewer"}));
}

TEST(ProcProcessTable, SharedTableSeesALaunchScriptBecomeItsProgram) {
    TempFolder folder;
    const auto program = folder.copyProgram(testing::sleepProgram(), "bin/halvenmoor-sleep");
    Child script("/bin/sh", {"-c", "/bin/sleep 0.3; exec " + program.string() + " 30"});
    const auto table = ProcProcessTable::shared();
    const auto programOf = [&]() -> std::string {
        for (const auto& process : table->list()) {
            if (process.pid == script.pid()) {
                return process.executable;
            }
        }
        return "";
    };
    EXPECT_NE(programOf(), program.string());
    // Polled as the daemon would; on a fast machine the first listing after
    // the hand-over already has it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (programOf() != program.string() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(programOf(), program.string());
}

TEST(ProcProcessTable, RefusesPidsThatNameNoSingleProcess) {
    ProcProcessTable table;
    for (const std::int32_t pid : {0, -1}) {
        EXPECT_EQ(table.lookup(pid), std::nullopt);
        EXPECT_EQ(table.startTime(pid), std::nullopt);
    }
}

} // namespace
} // namespace halvenmoor
