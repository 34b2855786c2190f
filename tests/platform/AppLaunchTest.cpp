#include "platform/AppLaunch.h"

#include "PlatformTestSupport.h"

namespace halvenmoor {
namespace {

using testing::TempFolder;
using Paths = std::vector<std::filesystem::path>;
using Arguments = std::vector<std::string>;

// Programs (copies of sleep) and launcher scripts in a temporary folder, its
// bin folder first on the search path.
class AppLaunchTest : public ::testing::Test {
  protected:
    AppLaunchTest() {
        real = folder.copyProgram(testing::sleepProgram(), "opt/app/real");
        game = folder.copyProgram(testing::sleepProgram(), "opt/game/game");
        shell = std::filesystem::canonical("/bin/sh");
    }

    std::filesystem::path script(const std::string& relative, const std::string& text) {
        const auto file = folder.write(relative, text);
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        return file;
    }

    AppLaunch follow(const Arguments& arguments) {
        return AppLaunch::follow(arguments, {(folder / "bin").string() + ":/usr/bin:/bin", "/home/ann", ""});
    }

    TempFolder folder;
    std::filesystem::path real;
    std::filesystem::path game;
    std::filesystem::path shell;
};

TEST_F(AppLaunchTest, FollowsLauncherScriptsToTheProgramsTheyExec) {
    const auto launcher = script("bin/app", "#!/bin/sh\nexec \"$(dirname \"$0\")/../opt/app/real\" \"$@\"\n");
    const AppLaunch direct = follow({"app", "--new-window"});
    EXPECT_TRUE(direct.known);
    EXPECT_EQ(direct.programs, (Paths{launcher, real}));
    EXPECT_EQ(direct.scripts, Paths{launcher});
    EXPECT_EQ(direct.interpreters, Paths{shell});

    // A script that hands over to another script, reached through a link.
    const auto inner =
        script("opt/game/start.sh", "#!/bin/bash\ncd \"$(dirname \"$0\")\"\nexec ./game \"$@\"\n");
    const auto outer = script("opt/game/run", "#!/bin/sh\nexec /bin/sh " + inner.string() + " --full\n");
    std::filesystem::create_symlink(outer, folder / "bin/game");
    const AppLaunch chained = follow({"game"});
    EXPECT_TRUE(chained.known);
    EXPECT_EQ(chained.programs, (Paths{outer, game}));
    EXPECT_EQ(chained.scripts, (Paths{outer, inner}));

    // "sh -c" hands over to its last command.
    const AppLaunch commandText = follow({"sh", "-c", "cd " + (folder / "opt/game").string() + " && ./game"});
    EXPECT_TRUE(commandText.known);
    EXPECT_EQ(commandText.programs, Paths{game});
}

TEST_F(AppLaunchTest, AScriptThatStartsItsProgramBelowItStaysTheApp) {
    const auto launcher =
        script("bin/app", "#!/bin/sh\n\"$(dirname \"$0\")/../opt/app/real\" \"$@\"\nexit 0\n");
    const AppLaunch launch = follow({"app"});
    EXPECT_TRUE(launch.known);
    EXPECT_EQ(launch.programs, Paths{launcher});
    EXPECT_EQ(launch.scripts, Paths{launcher});

    // A script re-running itself with other settings hands over to nothing.
    script("bin/again", "#!/bin/sh\n[ -z \"$X\" ] && X=1 exec \"$0\" \"$@\"\nsleep 1\n");
    EXPECT_TRUE(follow({"again"}).known);
}

TEST_F(AppLaunchTest, AnInterpreterIsFollowedToItsScript) {
    const auto program = script("opt/tool/main.py", "print('hi')\n");
    const AppLaunch launch = follow({"sh", "-e", program.string()});
    EXPECT_TRUE(launch.known);
    EXPECT_TRUE(launch.programs.empty());
    EXPECT_EQ(launch.scripts, Paths{program});
    EXPECT_EQ(launch.interpreters, Paths{shell});

    const auto tool = script("bin/tool", "#!/usr/bin/env sh\necho tool\n");
    EXPECT_EQ(follow({"tool"}).scripts, Paths{tool});
    EXPECT_EQ(follow({"tool"}).interpreters, Paths{shell});
}

TEST_F(AppLaunchTest, SandboxesAreKnownByTheirIds) {
    const AppLaunch flatpak =
        follow({"/usr/bin/flatpak", "run", "--branch=stable", "--arch=x86_64", "--command=steam",
                "com.valvesoftware.Steam/x86_64/stable", "@@u", "@@"});
    EXPECT_TRUE(flatpak.known);
    EXPECT_EQ(flatpak.flatpakID, "com.valvesoftware.Steam");
    EXPECT_TRUE(flatpak.programs.empty());

    const AppLaunch snap =
        follow({"env", "BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/x.desktop",
                "/snap/bin/discord.canary"});
    EXPECT_TRUE(snap.known);
    EXPECT_EQ(snap.snapName, "discord");
}

TEST_F(AppLaunchTest, ALaunchItCantFollowIsUnknown) {
    script("bin/chosen", "#!/bin/sh\nexec \"$APP_ROOT/bin/app\" \"$@\"\n");
    script("bin/missing", "#!/bin/sh\nexec /opt/nowhere/app\n");
    const std::vector<Arguments> cases{
        {"not-installed"},
        {"chosen"},
        {"missing"},
        {"sudo", real.string()},
        {"wine", "C:\\\\game.exe"},
        {"sh", "-c", "echo hi"},
        {"python3", "-m", "some.module"},
        {"flatpak", "list"},
        {},
    };
    for (const auto& arguments : cases) {
        EXPECT_FALSE(follow(arguments).known) << ::testing::PrintToString(arguments);
    }
}

TEST_F(AppLaunchTest, ScriptsThatStartEachOtherEndTheReading) {
    script("bin/ping", "#!/bin/sh\nexec pong\n");
    script("bin/pong", "#!/bin/sh\nexec ping\n");
    const AppLaunch launch = follow({"ping"});
    EXPECT_EQ(launch.scripts.size(), 2u);
}

} // namespace
} // namespace halvenmoor
