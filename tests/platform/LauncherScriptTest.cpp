#include "platform/LauncherScript.h"

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

using Command = LauncherScript::Command;
using Commands = std::vector<Command>;
constexpr auto unknown = std::nullopt;

// The script sits at /opt/app/bin/app, started through the link
// /usr/bin/app.
const LauncherScript::Context context{"/usr/bin/app", "/opt/app/bin/app", "/home/ann", ""};

TEST(LauncherScript, FollowsTheProgramsAScriptExecs) {
    struct Case {
        std::string script;
        Commands commands;
    };
    const std::vector<Case> cases{
        {"#!/bin/sh\nexec /opt/app/lib/app \"$@\"\n", {{"/opt/app/lib/app", unknown}}},
        // Variables built from one another, and one set empty.
        {"#!/bin/sh\nAPPNAME=chromium\nLIBDIR=/usr/lib/$APPNAME\nFLAGS=\"\"\n"
         "exec $LIBDIR/$APPNAME $FLAGS \"$@\"\n",
         {{"/usr/lib/chromium/chromium", unknown}}},
        // The script's own folder, as written and with links resolved.
        {"#!/bin/sh\nHERE=\"$(dirname \"$0\")\"\nexec \"$HERE/real\" --x\n", {{"/usr/bin/real", "--x"}}},
        {"#!/bin/bash\nHERE=$(dirname \"$(readlink -f \"$0\")\")\nexec \"${HERE}/real\"\n",
         {{"/opt/app/bin/real"}}},
        {"#!/bin/sh\nexec \"${0%/*}/real\"\n", {{"/usr/bin/real"}}},
        {"#!/bin/bash\nexec `dirname $0`/real\n", {{"/usr/bin/real"}}},
        {"#!/bin/sh\nexec \"$(cd \"$(dirname \"$0\")\" && pwd -P)/real\"\n", {{"/opt/app/bin/real"}}},
        // cd, then a program beside it.
        {"#!/bin/sh\ncd \"$(dirname \"$(readlink -f \"$0\")\")\" || exit 1\nexec ./game.x86_64 \"$@\"\n",
         {{"/opt/app/bin/game.x86_64", unknown}}},
        {"#!/bin/sh\ncd /opt/game/data\nexec ../bin/game\n", {{"/opt/game/bin/game"}}},
        {"#!/bin/sh\nexec ./game\n", {{unknown}}}, // from wherever it was started
        // A bare name, found later through PATH; home; a default.
        {"#!/bin/sh\nexec real-app --flag\n", {{"real-app", "--flag"}}},
        {"#!/bin/sh\nexec ~/.local/app/run\n", {{"/home/ann/.local/app/run"}}},
        {"#!/bin/sh\nexec \"$HOME/Games/run\"\n", {{"/home/ann/Games/run"}}},
        {"#!/bin/sh\nAPP_DIR=${APP_DIR:-/opt/app}\nexec \"$APP_DIR/run\"\n", {{"/opt/app/run"}}},
        // exec's options, env, redirections.
        {"#!/bin/bash\nexec -a app /opt/app/run\n", {{"/opt/app/run"}}},
        {"#!/bin/sh\nexec env GDK_BACKEND=x11 -u DISPLAY /opt/app/run\n", {{"/opt/app/run"}}},
        {"#!/bin/sh\nexec >/tmp/log 2>&1\nexec 3< /etc/hosts\nexec /opt/app/run 2>/dev/null\n",
         {{"/opt/app/run"}}},
        // Every branch's exec, wherever it stands.
        {"#!/bin/sh\nif [ -x /opt/a ]; then exec /opt/a; else\n  exec /opt/b\nfi\n"
         "case \"$1\" in --c) exec /opt/c ;; esac\n[ -n \"$X\" ] && exec /opt/d\nrun() { exec /opt/e; }\n",
         {{"/opt/a"}, {"/opt/b"}, {"/opt/c"}, {"/opt/d"}, {"/opt/e"}}},
        // Words that can't be known without running the script.
        {"#!/bin/sh\nexec \"$SNAP/bin/app\"\n", {{unknown}}},
        {"#!/bin/sh\nexec \"$(find / -name app)\"\n", {{unknown}}},
        {"#!/bin/sh\nexec \"$@\"\n", {{unknown}}},
        // Not an exec: comments, quotes, here-documents, find's -exec.
        {"#!/bin/sh\n# exec /opt/commented\necho 'exec /opt/quoted'\nfind . -exec rm {} \\;\n"
         "cat <<EOF\nexec /opt/here\nEOF\ncat <<-'END'\n\texec /opt/there\n\tEND\nexec /opt/app/run\n",
         {{"/opt/app/run"}}},
        {"#!/bin/sh\n/opt/app/run \"$@\"\n", {}},
        // Lines joined by a backslash.
        {"#!/bin/sh\nexec \\\n  /opt/app/run \\\n  --x\n", {{"/opt/app/run", "--x"}}},
        // Broken text loses nothing but its own reading.
        {"#!/bin/sh\nexec \"/opt/open", {{"/opt/open"}}},
        {"exec '", {{""}}},
        {"exec $(", {{unknown}}},
        {"exec ${", {{unknown}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LauncherScript::execCommands(c.script, context), c.commands) << c.script;
    }
}

TEST(LauncherScript, AShellsCommandTextHandsOverToItsLastCommand) {
    EXPECT_EQ(LauncherScript::commandLine("cd /opt/game && ./run --full", context),
              (Commands{{"/opt/game/run", "--full"}}));
    EXPECT_EQ(LauncherScript::commandLine("/opt/a; echo done", context), Commands{});
    EXPECT_EQ(LauncherScript::commandLine("exec /opt/a", context), Commands{{"/opt/a"}});
    EXPECT_EQ(LauncherScript::execCommands("cd /opt/game && ./run", context), Commands{});
}

TEST(LauncherScript, ReadsTheInterpreterLine) {
    using Interpreter = LauncherScript::Interpreter;
    struct Case {
        std::string text;
        std::optional<Interpreter> interpreter;
    };
    const std::vector<Case> cases{
        {"#!/bin/sh\nexec x\n", Interpreter{"/bin/sh", std::nullopt}},
        {"#! /bin/bash -e\n", Interpreter{"/bin/bash", "-e"}},
        {"#!/usr/bin/env python3\n", Interpreter{"python3", std::nullopt}},
        {"#!/usr/bin/env -S bash -x\n", Interpreter{"bash", "-x"}},
        {"#!/usr/bin/env LANG=C perl\r\n", Interpreter{"perl", std::nullopt}},
        {"#!/usr/bin/env\n", std::nullopt},
        {"#!\n", std::nullopt},
        {"\x7f"
         "ELF\x02\x01",
         std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LauncherScript::interpreter(c.text), c.interpreter) << c.text;
    }
    EXPECT_TRUE(LauncherScript::isShell("dash"));
    EXPECT_FALSE(LauncherScript::isShell("python3"));
}

} // namespace
} // namespace halvenmoor
