#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

// What a launcher script hands over to, read from its text without running
// it. Many packaged apps start through a small shell script that sets a few
// variables and then `exec`s the real program, so the process that runs on
// shows that program and never the script.
//
// The reading follows what a script's author writes for that: assignments of
// plain text and of other variables, the script's own folder ("$(dirname
// "$0")", "${0%/*}", with readlink or realpath around $0 for the resolved
// one), `cd` to such a folder, and `exec`, `exec env VAR=… program` and
// `exec -a name program`. It reads the script from top to bottom as one
// line of commands, taking every `exec` whatever branch it stands in; a word
// it can't know without running the script (the output of another command,
// a variable from the environment, an argument) stays unknown.
class LauncherScript {
  public:
    struct Context {
        std::string invokedAs;     // $0: the path the script is started by
        std::string resolved;      // the script file, symbolic links resolved
        std::string home;          // $HOME; empty when unknown
        std::string workingFolder; // where it starts; empty when unknown
    };

    // One exec command: the program and its arguments. A word that can't be
    // known is none. A program given by a relative path is made absolute
    // against the folder the script changed to, or none when that isn't
    // known.
    using Command = std::vector<std::optional<std::string>>;

    // The commands the script's `exec`s start, in the order written; an
    // `exec` with only redirections starts none.
    static std::vector<Command> execCommands(std::string_view text, const Context& context);

    // The same for the command text of "sh -c": the shell also hands over
    // to the last command it runs, unless that is one of its own.
    static std::vector<Command> commandLine(std::string_view text, const Context& context);

    // Where the program stands in a command: past "env", its options and
    // its settings; the command's size when there is none.
    static std::size_t programIndex(const Command& command);

    // The interpreter line "#!program argument": the program, and the one
    // argument Linux passes with it. For "#!/usr/bin/env name", the program
    // is the name env looks up. None when the text has no such line.
    struct Interpreter {
        std::string program;
        std::optional<std::string> argument;

        bool operator==(const Interpreter&) const = default;
    };
    static std::optional<Interpreter> interpreter(std::string_view text);

    // Whether a program of this file name is a POSIX-style shell.
    static bool isShell(std::string_view name);

  private:
    static std::vector<Command> commands(std::string_view text, const Context& context, bool lastRuns);
};

} // namespace halvenmoor
