#include "platform/ProcProcessTable.h"

#include <algorithm>

#include "PlatformTestSupport.h"

namespace halvenmoor {
namespace {

using test::Child;
using test::TempFolder;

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
    const auto program = folder.copyProgram(test::sleepProgram(), "bin/halvenmoor-sleep");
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

TEST(ProcProcessTable, RefusesPidsThatNameNoSingleProcess) {
    ProcProcessTable table;
    for (const std::int32_t pid : {0, -1}) {
        EXPECT_EQ(table.lookup(pid), std::nullopt);
        EXPECT_EQ(table.startTime(pid), std::nullopt);
    }
}

} // namespace
} // namespace halvenmoor
