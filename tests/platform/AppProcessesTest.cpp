// Which app each running process belongs to: the matching over a table of
// processes, and the origins read from a procfs tree of the test's own.

#include "platform/AppProcesses.h"

#include <map>

#include "PlatformTestSupport.h"
#include "platform/ProcProcessTable.h"
#include "tests/support/FakeClock.h"

namespace halvenmoor {
namespace {

using testing::TempFolder;
using Ids = std::vector<std::string>;

DesktopEntry entry(std::string desktopID, std::string bundleID) {
    DesktopEntry made;
    made.desktopID = std::move(desktopID);
    made.bundleID = std::move(bundleID);
    made.name = made.bundleID;
    made.recognised = true;
    return made;
}

DesktopAppIndex installedApps() {
    auto editor = entry("org.example.Editor.desktop", "org.example.Editor");
    editor.executables = {"/opt/editor/editor"};
    auto other = entry("org.example.Other.desktop", "org.example.Other");
    other.executables = {"/opt/other/other"};
    auto game = entry("game.desktop", "game");
    game.scripts = {"/opt/game/run.sh"};
    game.interpreters = {"/usr/bin/dash"};
    auto player = entry("com.example.Player.desktop", "com.example.Player");
    player.flatpakID = "com.example.Player";
    auto discord = entry("discord_discord.desktop", "discord_discord");
    discord.snapName = "discord";
    return DesktopAppIndex({editor, other, game, entry("org.example.Chat.desktop", "org.example.Chat"),
                            player, discord, entry("org.example.Terminal.desktop", "org.example.Terminal")});
}

std::optional<AppUnit> unit(const std::string& name) {
    return AppUnit::fromUnitName(name);
}

TEST(AppProcesses, MatchesProcessesToAppsAndTheirHelpers) {
    struct Row {
        std::int32_t pid;
        std::string executable;
        std::uint64_t started;
        ProcessOrigin origin;
        Ids apps; // expected
    };
    const auto chat = unit("app-gnome-org.example.Chat-5.scope");
    const auto terminal = unit("app-org.example.Terminal.slice");
    const auto unknown = unit("app-gnome-org.unknown.App-3.scope");
    const auto weird = unit("app-weird-launcher-x-7.scope");
    const std::vector<Row> rows{
        {1, "/usr/lib/systemd/systemd", 1, {}, {}},
        // A program of an entry, and everything below it.
        {10, "/opt/editor/editor", 100, {.parent = 1}, {"org.example.Editor"}},
        {11, "/usr/bin/cat", 101, {.parent = 10}, {"org.example.Editor"}},
        {12, "/usr/bin/cat", 102, {.parent = 11}, {"org.example.Editor"}},
        // An app the editor started is that app, not the editor's helper.
        {13, "/opt/other/other", 103, {.parent = 10}, {"org.example.Other"}},
        // A script's interpreter, and the program it runs below it.
        {14, "/usr/bin/dash", 104, {.parent = 1, .script = "/opt/game/run.sh"}, {"game"}},
        {15, "/opt/game/bin/game", 105, {.parent = 14}, {"game"}},
        {16, "/usr/bin/dash", 106, {.parent = 1, .script = "/tmp/other.sh"}, {}},
        // Units a desktop started apps in.
        {20, "/opt/chat/electron", 110, {.parent = 1, .unit = chat}, {"org.example.Chat"}},
        {21, "/opt/chat/chrome_crashpad", 111, {.parent = 1, .unit = chat}, {"org.example.Chat"}},
        // Sandboxes: Flatpak's unit, Snap's unit and its folder.
        {30,
         "/usr/bin/bwrap",
         120,
         {.parent = 1, .unit = unit("app-flatpak-com.example.Player-9.scope")},
         {"com.example.Player"}},
        {40, "/snap/discord/123/usr/share/discord/Discord", 130, {.parent = 1}, {"discord_discord"}},
        {41,
         "/usr/bin/python3.11",
         131,
         {.parent = 1, .unit = unit("snap.discord.discord-0a1b.scope")},
         {"discord_discord"}},
        // An app started from the editor in a unit of its own, and its child:
        // no installed entry names it, and it is nobody's helper.
        {50, "/opt/unknown/app", 140, {.parent = 10, .unit = unknown}, {}},
        {51, "/opt/unknown/helper", 141, {.parent = 50, .unit = unknown}, {}},
        // This system's own processes, below an app or not.
        {60, "/opt/halvenmoor/bin/Halvenmoor", 150, {.parent = 10}, {}},
        {61, "/usr/bin/cat", 151, {.parent = 60}, {}},
        // A process that took the pid of a dead parent's, which started later.
        {70, "/usr/bin/cat", 90, {.parent = 10}, {}},
        // A terminal's tab: what runs in it is the terminal's, and its own app's too.
        {80, "/usr/bin/bash", 160, {.parent = 1, .unit = terminal}, {"org.example.Terminal"}},
        {81,
         "/opt/editor/editor",
         161,
         {.parent = 80, .unit = terminal},
         {"org.example.Editor", "org.example.Terminal"}},
        // A unit nobody names holds an app's program and its helper.
        {90, "/opt/editor/editor", 170, {.parent = 1, .unit = weird}, {"org.example.Editor"}},
        {91, "/usr/bin/cat", 171, {.parent = 90, .unit = weird}, {"org.example.Editor"}},
        // A parent loop, as stale parents could make.
        {95, "/usr/bin/cat", 180, {.parent = 96}, {}},
        {96, "/usr/bin/cat", 180, {.parent = 95}, {}},
    };
    std::vector<ProcessInfo> processes;
    std::vector<const ProcessOrigin*> origins;
    for (const Row& row : rows) {
        processes.push_back(ProcessInfo{row.pid, row.executable, 1000, row.started});
        origins.push_back(&row.origin);
    }
    const DesktopAppIndex index = installedApps();
    const auto found = AppProcesses::match(
        processes, origins, index, [&](std::string_view executable) { return index.bundleIDs(executable); },
        [](const ProcessInfo& process) { return process.executable.ends_with("/Halvenmoor"); });
    std::map<std::int32_t, Ids> byPID;
    for (const AppProcess& app : found) {
        byPID[app.process.pid] = app.bundleIDs;
    }
    for (const Row& row : rows) {
        const auto match = byPID.find(row.pid);
        EXPECT_EQ(match == byPID.end() ? Ids{} : match->second, row.apps) << "pid " << row.pid;
    }
}

// A procfs tree of the test's own: each process with its program, stat,
// status, cgroup, command line and root.
class ProcTree {
  public:
    void add(std::int32_t pid, const std::string& executable, std::int32_t parent, std::uint64_t started,
             const std::string& cgroup, const std::vector<std::string>& arguments = {}) {
        const std::string folder = std::to_string(pid);
        std::string stat = folder + " (x y) S " + std::to_string(parent);
        for (int field = 5; field <= 52; ++field) {
            stat += " " + (field == 22 ? std::to_string(started) : std::to_string(field));
        }
        proc.write(folder + "/stat", stat + "\n");
        proc.write(folder + "/status", "Name:\tx\nTgid:\t" + folder + "\nUid:\t1000\t1000\t1000\t1000\n");
        proc.write(folder + "/cgroup", cgroup);
        std::string line;
        for (const auto& argument : arguments) {
            line += argument + '\0';
        }
        proc.write(folder + "/cmdline", line);
        std::filesystem::create_directories(proc / folder / "root");
        if (!executable.empty()) {
            std::filesystem::remove(proc / folder / "exe");
            std::filesystem::create_symlink(executable, proc / folder / "exe");
        }
    }

    TempFolder proc;
};

constexpr std::string_view appSlice = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";

std::string inUnit(std::string_view unit) {
    return std::string(appSlice) + std::string(unit) + "\n";
}

const std::string session = "0::/user.slice/user-1000.slice/session-2.scope\n";

// The scanner's pass over a process table, laid out as procfs does: only
// processes that may be an app's are read past their program, and each
// one's origin once.
TEST(AppProcesses, FindsAnAppsProcessesInATable) {
    ProcTree tree;
    const auto script = tree.proc.write("scripts/run.sh", "#!/bin/sh\n");
    auto game = entry("game.desktop", "game");
    game.scripts = {script};
    game.interpreters = {"/usr/bin/dash"};
    auto editor = entry("org.example.Editor.desktop", "org.example.Editor");
    editor.executables = {"/opt/editor/editor"};
    auto player = entry("com.example.Player.desktop", "com.example.Player");
    player.flatpakID = "com.example.Player";
    const DesktopAppIndex index(
        {editor, game, entry("org.example.Chat.desktop", "org.example.Chat"), player});
    const std::string chat = inUnit("app-gnome-org.example.Chat-5.scope");

    tree.add(1, "/usr/lib/systemd/systemd", 0, 1, session);
    tree.add(10, "/opt/editor/editor", 1, 100, session);
    tree.add(11, "/usr/bin/cat", 10, 101, session);
    tree.add(20, "/opt/chat/electron", 1, 110, chat);
    tree.add(21, "/opt/chat/helper", 20, 111, chat);
    tree.add(30, "/usr/bin/dash", 1, 120, session, {"/bin/sh", script.string()});
    tree.add(31, "/opt/game/game", 30, 121, session);
    tree.add(40, "/app/bin/player", 1, 130, inUnit("app-flatpak-com.example.Player-12.scope"));
    tree.add(50, "/usr/bin/cat", 1, 140, session);
    tree.add(60, "/opt/halvenmoor/bin/Halvenmoor", 10, 150, session);
    tree.add(61, "/usr/bin/cat", 60, 151, session);
    tree.add(70, "/opt/other/other", 10, 160, inUnit("app-gnome-org.other.App-9.scope"));
    tree.add(80, "/opt/chat/electron", 1, 170, session); // not moved into its unit yet

    ProcProcessTable table(tree.proc.path());
    const auto clock = std::make_shared<testing::FakeClock>();
    AppProcesses apps(std::make_shared<ProcessOrigins>(tree.proc.path(), clock),
                      {"/opt/halvenmoor/bin/Halvenmoor"}, 4242);
    const auto programIDs = [&](std::string_view executable) { return index.bundleIDs(executable); };
    const auto pass = [&] {
        std::map<std::int32_t, Ids> byPID;
        for (AppProcess& app : apps.find(table, index, programIDs)) {
            byPID[app.process.pid] = std::move(app.bundleIDs);
        }
        return byPID;
    };
    const std::map<std::int32_t, Ids> expected{
        {10, {"org.example.Editor"}},
        {11, {"org.example.Editor"}},
        {20, {"org.example.Chat"}},
        {21, {"org.example.Chat"}},
        {30, {"game"}},
        {31, {"game"}},
        {40, {"com.example.Player"}},
    };
    EXPECT_EQ(pass(), expected);

    // The desktop has moved the young process into the app's unit.
    tree.add(80, "/opt/chat/electron", 1, 170, chat);
    clock->advance(std::chrono::milliseconds(500));
    auto moved = expected;
    moved[80] = {"org.example.Chat"};
    EXPECT_EQ(pass(), moved);
}

// A procfs tree of the test's own, read one pass at a time.
class ProcessOriginsTest : public ::testing::Test {
  protected:
    void process(std::int32_t pid, std::int32_t parent, const std::string& cgroup,
                 const std::vector<std::string>& arguments = {}) {
        tree.add(pid, "", parent, 7, cgroup, arguments);
    }

    ProcessOrigin originOf(std::int32_t pid, bool interpreted = false) {
        origins.beginPass();
        ProcessOrigin origin = interpreted ? origins.origin(pid, "/usr/bin/dash") : origins.origin(pid);
        origins.endPass();
        return origin;
    }

    ProcTree tree;
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    ProcessOrigins origins{tree.proc.path(), clock};
};

TEST_F(ProcessOriginsTest, ReadsParentUnitAndScript) {
    const auto script = tree.proc.write("scripts/run.sh", "#!/bin/sh\n");
    process(40, 2, inUnit("app-gnome-game-77.scope"), {"/bin/sh", "-e", script.string(), "--full"});
    const ProcessOrigin origin = originOf(40, true);
    EXPECT_EQ(origin.parent, 2);
    EXPECT_EQ(origin.startTime, 7u);
    EXPECT_EQ(origin.unit, unit("app-gnome-game-77.scope"));
    EXPECT_EQ(origin.script, script.string());

    // Not an interpreter: its arguments aren't read.
    process(41, 2, "0::/\n", {"/bin/sh", script.string()});
    EXPECT_EQ(originOf(41).script, "");
    EXPECT_EQ(originOf(41).unit, std::nullopt);
}

// A desktop moves an app into its unit a moment after starting it: the unit
// is read again while the process is young and in no app's unit, and never
// after; nothing moves a process outside systemd's units.
TEST_F(ProcessOriginsTest, ReadsTheUnitAgainWhileAProcessIsYoung) {
    const auto units = [&] {
        origins.beginPass();
        std::vector<std::optional<AppUnit>> read{origins.origin(50).unit, origins.origin(51).unit,
                                                 origins.origin(52).unit};
        origins.endPass();
        return read;
    };
    using Units = std::vector<std::optional<AppUnit>>;
    process(50, 1, session);
    process(51, 1, session);
    process(52, 1, "0::/\n");
    EXPECT_EQ(units(), (Units{std::nullopt, std::nullopt, std::nullopt}));
    process(50, 1, inUnit("app-gnome-chat-8.scope"));
    process(52, 1, inUnit("app-gnome-chat-7.scope"));
    clock->advance(std::chrono::milliseconds(500));
    EXPECT_EQ(units(), (Units{unit("app-gnome-chat-8.scope"), std::nullopt, std::nullopt}));

    process(50, 1, "0::/\n");
    process(51, 1, inUnit("app-gnome-chat-9.scope"));
    clock->advance(ProcessOrigins::young);
    EXPECT_EQ(units(), (Units{unit("app-gnome-chat-8.scope"), std::nullopt, std::nullopt}));
}

TEST_F(ProcessOriginsTest, RemembersOnlyWhatTheLastPassAskedAbout) {
    process(70, 1, session);
    origins.beginPass();
    origins.origin(70);
    origins.decide(70, true);
    origins.endPass();
    EXPECT_EQ(origins.decided(70), true);

    // Another process under the same pid is read anew.
    tree.add(70, "", 3, 9, session);
    origins.beginPass();
    EXPECT_EQ(origins.origin(70, std::uint64_t{9}).parent, 3);
    origins.endPass();

    origins.beginPass();
    origins.endPass();
    EXPECT_EQ(origins.decided(70), std::nullopt);
}

TEST_F(ProcessOriginsTest, LeavesOutWhatItCantRead) {
    // A process gone before its files were read; an interpreter whose
    // script is given by a path relative to a folder that can't be read.
    EXPECT_EQ(originOf(60), ProcessOrigin{});
    process(61, 1, "0::/\n", {"/bin/sh", "run.sh"});
    EXPECT_EQ(originOf(61, true).script, "");
    // A command's text is no script.
    process(62, 1, "0::/\n", {"/bin/sh", "-c", "/bin/true"});
    EXPECT_EQ(originOf(62, true).script, "");
}

} // namespace
} // namespace halvenmoor
