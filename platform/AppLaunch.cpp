#include "platform/AppLaunch.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "HalvenmoorCore/support/FileRead.h"
#include "platform/CommandLine.h"
#include "platform/DesktopEntry.h"
#include "platform/LauncherScript.h"

namespace halvenmoor {

namespace fs = std::filesystem;

namespace {

using Command = LauncherScript::Command;

// Launchers are seldom long; a self-extracting archive is, and only its
// beginning is script.
constexpr std::size_t scriptHeadSize = 256 * 1024;
// Scripts that hand over to scripts: a chain longer than this is no launcher's.
constexpr int maximumDepth = 6;

bool isExecutableFile(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

bool isRegularFile(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<fs::path> resolvedPath(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    if (error) {
        return std::nullopt;
    }
    return resolved;
}

// Whether a file run as a program is a script: only its first two bytes
// are read, since most programs an entry names are binaries of megabytes.
bool hasInterpreterLine(const fs::path& path) {
    return readFileStart(path, 2).value_or("") == "#!";
}

// The beginning of a file, up to its last whole line.
std::string scriptHead(const fs::path& path) {
    std::string text = readFileStart(path, scriptHeadSize).value_or("");
    if (text.size() == scriptHeadSize) {
        const auto lastLine = text.rfind('\n');
        text.resize(lastLine == std::string::npos ? 0 : lastLine + 1);
    }
    return text;
}

// Programs that run a script named among their arguments. Other hosts
// (sudo, wine, xdg-open, …) start something this reading can't follow.
bool runsScripts(std::string_view name) {
    return DesktopEntry::isHostProgram(name) && name != "sudo" && name != "pkexec" && name != "xdg-open" &&
           name != "gtk-launch" && name != "wine" && name != "flatpak" && name != "snap";
}

void addPath(std::vector<fs::path>& paths, const fs::path& path) {
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
        paths.push_back(path);
    }
}

class Follower {
  public:
    Follower(const AppLaunch::Environment& environment, AppLaunch& launch)
        : environment_(environment), launch_(launch) {}

    // Whether the command leads somewhere a process can be told by.
    bool command(const Command& words, int depth);

  private:
    bool flatpak(const Command& words, std::size_t at);
    bool shellCommand(const Command& words, std::size_t at, int depth);
    bool interpreted(const Command& words, std::size_t at, const fs::path& interpreter, int depth);
    bool file(const fs::path& resolved, const std::string& invokedAs, int depth);
    bool script(const fs::path& resolved, const std::string& invokedAs, std::string_view text, int depth);

    const AppLaunch::Environment& environment_;
    AppLaunch& launch_;
    std::set<fs::path> followed_;
};

bool Follower::command(const Command& words, int depth) {
    const std::size_t at = LauncherScript::programIndex(words);
    if (depth > maximumDepth || at >= words.size() || !words[at] || words[at]->empty()) {
        return false;
    }
    const std::string& program = *words[at];
    const std::string name(programFileName(program));
    if (name == "flatpak") {
        return flatpak(words, at);
    }
    // /snap/bin/<name>[.<app>] is a link to snap itself, which starts the app
    // in its own sandbox.
    if (program.starts_with("/snap/bin/") && !name.empty()) {
        launch_.snapName = name.substr(0, name.find('.'));
        return true;
    }
    const bool hasArguments = at + 1 < words.size();
    if (hasArguments && LauncherScript::isShell(name) && words[at + 1] == "-c") {
        return shellCommand(words, at, depth);
    }
    const auto found = AppLaunch::findProgram(program, environment_.searchPath);
    const auto resolved = found ? resolvedPath(*found) : std::nullopt;
    if (!resolved) {
        return false;
    }
    if (hasArguments && (DesktopEntry::isHostProgram(name) ||
                         DesktopEntry::isHostProgram(programFileName(resolved->string())))) {
        const bool scripted = runsScripts(name) || runsScripts(programFileName(resolved->string()));
        return scripted && interpreted(words, at, *resolved, depth);
    }
    addPath(launch_.programs, *resolved);
    return file(*resolved, found->string(), depth);
}

bool Follower::flatpak(const Command& words, std::size_t at) {
    auto run = std::find(words.begin() + static_cast<std::ptrdiff_t>(at), words.end(), "run");
    if (run == words.end()) {
        return false;
    }
    for (auto word = run + 1; word != words.end(); ++word) {
        if (!*word) {
            return false;
        }
        if (!(*word)->starts_with('-')) {
            // "<id>" or "<id>/<arch>/<branch>"
            const std::string id = (*word)->substr(0, (*word)->find('/'));
            if (id.empty()) {
                return false;
            }
            launch_.flatpakID = id;
            return true;
        }
    }
    return false;
}

bool Follower::shellCommand(const Command& words, std::size_t at, int depth) {
    if (at + 2 >= words.size() || !words[at + 2]) {
        return false;
    }
    // After the command text come $0 and the arguments.
    const std::string invokedAs = at + 3 < words.size() && words[at + 3] ? *words[at + 3] : *words[at];
    const LauncherScript::Context context{invokedAs, invokedAs, environment_.home,
                                          environment_.workingFolder};
    bool known = false;
    for (const Command& started : LauncherScript::commandLine(*words[at + 2], context)) {
        known = command(started, depth + 1) || known;
    }
    return known;
}

bool Follower::interpreted(const Command& words, std::size_t at, const fs::path& interpreter, int depth) {
    // The script is the first argument that is no option: "python3 -u
    // app.py", "java -jar app.jar".
    for (std::size_t index = at + 1; index < words.size(); ++index) {
        if (!words[index]) {
            return false;
        }
        const std::string& word = *words[index];
        if (word.starts_with('-')) {
            continue;
        }
        fs::path path = word;
        if (path.is_relative()) {
            if (environment_.workingFolder.empty()) {
                return false;
            }
            path = fs::path(environment_.workingFolder) / path;
        }
        const auto resolved = isRegularFile(path) ? resolvedPath(path) : std::nullopt;
        if (!resolved) {
            return false;
        }
        addPath(launch_.interpreters, interpreter);
        addPath(launch_.scripts, *resolved);
        if (!LauncherScript::isShell(programFileName(interpreter.string())) &&
            !LauncherScript::isShell(programFileName(*words[at]))) {
            return true;
        }
        return script(*resolved, path.string(), scriptHead(*resolved), depth);
    }
    return false;
}

bool Follower::file(const fs::path& resolved, const std::string& invokedAs, int depth) {
    if (!followed_.insert(resolved).second) {
        return true; // already followed from elsewhere
    }
    if (!hasInterpreterLine(resolved)) {
        return true; // a program of its own
    }
    const std::string text = scriptHead(resolved);
    const auto interpreter = LauncherScript::interpreter(text);
    if (!interpreter) {
        return true; // a program of its own
    }
    if (const auto found = AppLaunch::findProgram(interpreter->program, environment_.searchPath)) {
        if (const auto program = resolvedPath(*found)) {
            addPath(launch_.interpreters, *program);
        }
    }
    addPath(launch_.scripts, resolved);
    if (!LauncherScript::isShell(programFileName(interpreter->program))) {
        return true; // a script of another language runs on as the app
    }
    return script(resolved, invokedAs, text, depth);
}

bool Follower::script(const fs::path& resolved, const std::string& invokedAs, std::string_view text,
                      int depth) {
    followed_.insert(resolved);
    const LauncherScript::Context context{invokedAs, resolved.string(), environment_.home,
                                          environment_.workingFolder};
    bool handsOver = false;
    bool known = false;
    for (const Command& started : LauncherScript::execCommands(text, context)) {
        const bool itself = started.front() && (*started.front() == invokedAs ||
                                                resolvedPath(*started.front()) == std::optional(resolved));
        if (itself) {
            continue; // starts itself again, with other settings
        }
        handsOver = true;
        known = command(started, depth + 1) || known;
    }
    // A script that execs nothing stays the app's process, with the
    // program it starts below it.
    return known || !handsOver;
}

} // namespace

AppLaunch AppLaunch::follow(const std::vector<std::string>& arguments, const Environment& environment) {
    AppLaunch launch;
    Follower follower(environment, launch);
    launch.known = follower.command(Command(arguments.begin(), arguments.end()), 0);
    launch.known = launch.known || launch.flatpakID || launch.snapName;
    return launch;
}

std::optional<fs::path> AppLaunch::findProgram(const std::string& program, const std::string& searchPath) {
    if (program.empty()) {
        return std::nullopt;
    }
    if (program.find('/') != std::string::npos) {
        // The Exec rules allow only absolute paths and bare names.
        if (program.front() == '/' && isExecutableFile(program)) {
            return fs::path(program);
        }
        return std::nullopt;
    }
    std::string_view list = searchPath;
    while (!list.empty()) {
        const auto colon = list.find(':');
        const std::string_view item = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
        if (!item.empty() && item.front() == '/' && isExecutableFile(fs::path(item) / program)) {
            return fs::path(item) / program;
        }
    }
    return std::nullopt;
}

} // namespace halvenmoor
