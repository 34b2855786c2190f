#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halvenmoor {

// Where starting an app's Exec line leads: the programs and scripts whose
// processes are the app, and the sandbox it runs in. A launcher script is
// followed to the programs it `exec`s (LauncherScript), and those again
// when they are scripts; "sh -c …" to the commands it hands over to; an
// interpreter given a script to that script; "flatpak run <id>" and
// "/snap/bin/<name>" to their sandboxes.
struct AppLaunch {
    // Executables the app's processes run, symbolic links resolved: the
    // Exec line's program (a script too) and every program it hands over to.
    std::vector<std::filesystem::path> programs;
    // Scripts an interpreter runs as the app, and those interpreters. The
    // process of a script shows its interpreter, with the script among its
    // arguments.
    std::vector<std::filesystem::path> scripts;
    std::vector<std::filesystem::path> interpreters;
    std::optional<std::string> flatpakID;
    std::optional<std::string> snapName;
    // Whether a process of the app can be told whichever way it is started:
    // the launch leads to a program or script that can be found, or to a
    // sandbox. False when it leads only where this reading can't follow (an
    // Exec program that isn't there, an exec of a program chosen while the
    // script runs).
    bool known = false;

    struct Environment {
        std::string searchPath;    // PATH's form, for bare program names
        std::string home;          // $HOME for scripts; empty when unknown
        std::string workingFolder; // the entry's Path; empty when none
    };

    static AppLaunch follow(const std::vector<std::string>& arguments, const Environment& environment);

    // An executable file of that name: an absolute name as it is, a bare
    // name through the search path; links not resolved. None unless it is
    // an executable file.
    static std::optional<std::filesystem::path> findProgram(const std::string& program,
                                                            const std::string& searchPath);
};

} // namespace halvenmoor
