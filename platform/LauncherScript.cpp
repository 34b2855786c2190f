#include "platform/LauncherScript.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "HalvenmoorCore/support/Text.h"
#include "platform/CommandLine.h"

namespace halvenmoor {

namespace {

using Word = std::optional<std::string>;

std::string folderOf(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

std::string joined(const std::string& folder, const std::string& relative) {
    return (std::filesystem::path(folder) / relative).lexically_normal().string();
}

bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameCharacter(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9');
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// ---- Reading the text into words and command separators ----------------------

struct ShellToken {
    bool separator = false;
    std::string_view text; // a word as written, quotes and all
};

// The index just past a construct that starts at `at`.
std::size_t skipSingle(std::string_view text, std::size_t at);
std::size_t skipDouble(std::string_view text, std::size_t at);
std::size_t skipBacktick(std::string_view text, std::size_t at);
std::size_t skipNested(std::string_view text, std::size_t at, char open, char close);

std::size_t skipSingle(std::string_view text, std::size_t at) {
    const auto end = text.find('\'', at + 1);
    return end == std::string_view::npos ? text.size() : end + 1;
}

std::size_t skipBacktick(std::string_view text, std::size_t at) {
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '`') {
            return i + 1;
        }
    }
    return text.size();
}

// `at` is at "$": skips "$(…)" or "${…}" when one starts there.
std::size_t skipDollar(std::string_view text, std::size_t at) {
    if (at + 1 < text.size() && text[at + 1] == '(') {
        return skipNested(text, at + 1, '(', ')');
    }
    if (at + 1 < text.size() && text[at + 1] == '{') {
        return skipNested(text, at + 1, '{', '}');
    }
    return at + 1;
}

std::size_t skipDouble(std::string_view text, std::size_t at) {
    std::size_t i = at + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\') {
            i += 2;
        } else if (c == '"') {
            return i + 1;
        } else if (c == '`') {
            i = skipBacktick(text, i);
        } else if (c == '$') {
            i = skipDollar(text, i);
        } else {
            ++i;
        }
    }
    return text.size();
}

std::size_t skipNested(std::string_view text, std::size_t at, char open, char close) {
    int depth = 0;
    std::size_t i = at;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\') {
            i += 2;
            continue;
        }
        if (c == '\'') {
            i = skipSingle(text, i);
            continue;
        }
        if (c == '"') {
            i = skipDouble(text, i);
            continue;
        }
        if (c == '`') {
            i = skipBacktick(text, i);
            continue;
        }
        if (c == open) {
            ++depth;
        } else if (c == close && --depth == 0) {
            return i + 1;
        }
        ++i;
    }
    return text.size();
}

// The text of a construct from `from` to its end `end`, without the
// closing character when it has one (an unclosed one runs to the end).
std::string_view inner(std::string_view raw, std::size_t from, std::size_t end, char close) {
    if (from >= end) {
        return {};
    }
    return raw.substr(from, end - from - (raw[end - 1] == close ? 1 : 0));
}

// A redirection such as ">/dev/null", "2>&1" or "<<EOF": the operator, and
// whether its target is in the same word.
struct Redirection {
    std::string_view operation;
    std::string_view target;
};

std::optional<Redirection> redirection(std::string_view word) {
    std::size_t at = 0;
    while (at < word.size() && word[at] >= '0' && word[at] <= '9') {
        ++at;
    }
    if (at == word.size() || (word[at] != '<' && word[at] != '>' &&
                              !(word[at] == '&' && at + 1 < word.size() && word[at + 1] == '>'))) {
        return std::nullopt;
    }
    const auto end = word.find_first_not_of("<>&|-", at);
    return Redirection{word.substr(at, (end == std::string_view::npos ? word.size() : end) - at),
                       end == std::string_view::npos ? std::string_view{} : word.substr(end)};
}

// The delimiter of a here-document, with its quoting taken off.
std::string delimiterText(std::string_view word) {
    std::string out;
    for (const char c : word) {
        if (c != '\'' && c != '"' && c != '\\') {
            out += c;
        }
    }
    return out;
}

std::vector<ShellToken> shellTokens(std::string_view text) {
    std::vector<ShellToken> out;
    struct HereDocument {
        std::string delimiter;
        bool tabs = false;
    };
    std::vector<HereDocument> pending;
    bool delimiterNext = false; // "<<" stood alone: the next word is the delimiter
    bool tabsNext = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\n') {
            i += 2;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '\n') {
            out.push_back({true, {}});
            ++i;
            // The bodies of here-documents begun on this line follow it.
            for (const HereDocument& document : pending) {
                while (i < text.size()) {
                    const auto end = text.find('\n', i);
                    std::string_view line =
                        text.substr(i, end == std::string_view::npos ? text.size() - i : end - i);
                    i = end == std::string_view::npos ? text.size() : end + 1;
                    if (document.tabs) {
                        line.remove_prefix(std::min(line.size(), line.find_first_not_of('\t')));
                    }
                    if (!line.empty() && line.back() == '\r') {
                        line.remove_suffix(1);
                    }
                    if (line == document.delimiter) {
                        break;
                    }
                }
            }
            pending.clear();
            continue;
        }
        if (c == '#') {
            i = std::min(text.size(), text.find('\n', i));
            continue;
        }
        if (c == ';' || c == '&' || c == '|' || c == '(' || c == ')') {
            out.push_back({true, {}});
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size()) {
            const char d = text[i];
            if (d == '\\') {
                i = std::min(text.size(), i + 2);
            } else if (d == '\'') {
                i = skipSingle(text, i);
            } else if (d == '"') {
                i = skipDouble(text, i);
            } else if (d == '`') {
                i = skipBacktick(text, i);
            } else if (d == '$') {
                i = skipDollar(text, i);
            } else if (d == '&' && i > start && (text[i - 1] == '>' || text[i - 1] == '<')) {
                ++i; // "2>&1"
            } else if (isBlank(d) || d == ';' || d == '&' || d == '|' || d == '(' || d == ')') {
                break;
            } else {
                ++i;
            }
        }
        const std::string_view word = text.substr(start, i - start);
        out.push_back({false, word});
        if (delimiterNext) {
            pending.push_back({delimiterText(word), tabsNext});
            delimiterNext = false;
            continue;
        }
        if (const auto redirect = redirection(word);
            redirect && redirect->operation.starts_with("<<") && !redirect->operation.starts_with("<<<")) {
            const bool tabs = redirect->operation == "<<-";
            if (redirect->target.empty()) {
                delimiterNext = true;
                tabsNext = tabs;
            } else {
                pending.push_back({delimiterText(redirect->target), tabs});
            }
        }
    }
    return out;
}

// ---- Expanding words ----------------------------------------------------------

class ShellReader {
  public:
    ShellReader(const LauncherScript::Context& context, bool lastRuns)
        : context_(context), lastRuns_(lastRuns) {
        if (!context.workingFolder.empty()) {
            folder_ = context.workingFolder;
        }
    }

    void command(const std::vector<std::string_view>& words);
    std::vector<LauncherScript::Command> take() {
        if (last_) {
            commands_.push_back(std::move(*last_));
        }
        return std::move(commands_);
    }

  private:
    // A word as the shell would give it: unquoted expansions split into
    // several words. An unknown part makes its word unknown.
    std::vector<Word> expand(std::string_view raw) const;
    // A word without splitting, as an assignment's value is read.
    Word expandWhole(std::string_view raw) const;
    void expandInto(std::string_view raw, bool split, std::vector<Word>& out) const;

    Word parameter(std::string_view inside) const;
    Word variable(std::string_view name) const;
    Word substitution(std::string_view command) const;

    void assign(std::string_view word);
    void changeFolder(const std::vector<std::string_view>& words, std::size_t at);
    void exec(const std::vector<std::string_view>& words, std::size_t at);
    // The command from `at` on as exec would start it; none when it starts nothing.
    std::optional<LauncherScript::Command> started(const std::vector<std::string_view>& words,
                                                   std::size_t at) const;

    const LauncherScript::Context& context_;
    std::map<std::string, Word, std::less<>> variables_; // those the script sets
    Word folder_;                                        // where the script is now
    std::vector<LauncherScript::Command> commands_;
    bool lastRuns_;                               // the last command replaces the shell too
    std::optional<LauncherScript::Command> last_; // the last command so far, when it starts a program
};

// Commands the shell runs itself, or that only wait, print or test: a last
// command of these starts no program of the app's.
bool isBuiltin(std::string_view name) {
    constexpr std::array builtins{
        std::string_view("echo"),        std::string_view("printf"), std::string_view("test"),
        std::string_view("["),           std::string_view("[["),     std::string_view("true"),
        std::string_view("false"),       std::string_view("exit"),   std::string_view("return"),
        std::string_view("set"),         std::string_view("unset"),  std::string_view("shift"),
        std::string_view("wait"),        std::string_view("sleep"),  std::string_view("trap"),
        std::string_view("read"),        std::string_view("eval"),   std::string_view("source"),
        std::string_view("."),           std::string_view(":"),      std::string_view("case"),
        std::string_view("for"),         std::string_view("umask"),  std::string_view("ulimit"),
        std::string_view("notify-send"), std::string_view("zenity"), std::string_view("xmessage"),
        std::string_view("rm"),          std::string_view("mkdir"),  std::string_view("cp"),
        std::string_view("mv"),          std::string_view("cat"),    std::string_view("ln"),
    };
    return std::find(builtins.begin(), builtins.end(), name) != builtins.end();
}

bool isAssignment(std::string_view word) {
    const auto equals = word.find('=');
    if (equals == std::string_view::npos || equals == 0 || !isNameStart(word.front())) {
        return false;
    }
    return std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(equals), isNameCharacter);
}

Word ShellReader::variable(std::string_view name) const {
    if (name == "0" || name == "BASH_SOURCE") {
        return context_.invokedAs;
    }
    if (const auto found = variables_.find(name); found != variables_.end()) {
        return found->second;
    }
    if (name == "HOME" && !context_.home.empty()) {
        return context_.home;
    }
    if (name == "PWD") {
        return folder_;
    }
    return std::nullopt; // from the environment, an argument or the shell
}

Word ShellReader::parameter(std::string_view inside) const {
    std::size_t at = 0;
    if (at < inside.size() && isNameStart(inside[at])) {
        while (at < inside.size() && isNameCharacter(inside[at])) {
            ++at;
        }
    } else if (at < inside.size()) {
        ++at; // a digit or a special parameter
    }
    const std::string_view name = inside.substr(0, at);
    std::string_view rest = inside.substr(at);
    if (rest.starts_with("[0]")) {
        rest.remove_prefix(3);
    }
    const Word value = variable(name);
    if (rest.empty()) {
        return value;
    }
    for (const std::string_view operation : {":-", ":=", "-", "="}) {
        if (rest.starts_with(operation)) {
            // A variable the script never set is taken as unset: its own
            // defaults are what a launcher runs with.
            const bool set = name == "0" || variables_.contains(name) || (name == "HOME" && value);
            const bool useValue = set && (operation.size() == 1 || !value || !value->empty());
            return useValue ? value : expandWhole(rest.substr(operation.size()));
        }
    }
    if (!value) {
        return std::nullopt;
    }
    // The folder and the file name of a path, which launchers take of $0.
    if (rest == "%/*" || rest == "%%/*") {
        const auto slash = rest == "%/*" ? value->rfind('/') : value->find('/');
        return slash == std::string::npos ? *value : value->substr(0, slash);
    }
    if (rest == "##*/" || rest == "#*/") {
        const auto slash = rest == "##*/" ? value->rfind('/') : value->find('/');
        return slash == std::string::npos ? *value : value->substr(slash + 1);
    }
    return std::nullopt;
}

Word ShellReader::substitution(std::string_view command) const {
    const std::string_view trimmed = trimmedWhitespace(command);
    const bool namesScript = trimmed.find("$0") != std::string_view::npos ||
                             trimmed.find("${0}") != std::string_view::npos ||
                             trimmed.find("BASH_SOURCE") != std::string_view::npos;
    const bool resolves = trimmed.find("readlink") != std::string_view::npos ||
                          trimmed.find("realpath") != std::string_view::npos ||
                          trimmed.find("pwd -P") != std::string_view::npos;
    const std::string& script = resolves ? context_.resolved : context_.invokedAs;
    if (namesScript && trimmed.find("dirname") != std::string_view::npos) {
        return folderOf(script);
    }
    if (namesScript && resolves) {
        return script;
    }
    if (trimmed == "pwd" || trimmed == "pwd -P" || trimmed == "pwd -L") {
        return folder_;
    }
    return std::nullopt;
}

void ShellReader::expandInto(std::string_view raw, bool split, std::vector<Word>& out) const {
    std::string current;
    bool known = true;
    bool started = false;
    const auto finish = [&] {
        if (started) {
            out.push_back(known ? Word(std::move(current)) : std::nullopt);
        }
        current.clear();
        known = true;
        started = false;
    };
    // Adds an expansion's value; outside quotes its blanks part words.
    const auto add = [&](const Word& value, bool quoted) {
        started = started || quoted;
        if (!value) {
            known = false;
            started = true;
            return;
        }
        for (const char c : *value) {
            if (split && !quoted && isBlank(c)) {
                finish();
            } else {
                current += c;
                started = true;
            }
        }
    };
    // The expansion that starts at "$" or "`"; gives the index past it.
    const auto expansion = [&](std::size_t at, bool quoted) -> std::size_t {
        if (raw[at] == '`') {
            const std::size_t end = skipBacktick(raw, at);
            add(substitution(inner(raw, at + 1, end, '`')), quoted);
            return end;
        }
        if (at + 1 >= raw.size()) {
            current += '$';
            started = true;
            return at + 1;
        }
        const char next = raw[at + 1];
        if (next == '(') {
            const std::size_t end = skipNested(raw, at + 1, '(', ')');
            const bool arithmetic = at + 2 < raw.size() && raw[at + 2] == '(';
            add(arithmetic ? std::nullopt : substitution(inner(raw, at + 2, end, ')')), quoted);
            return end;
        }
        if (next == '{') {
            const std::size_t end = skipNested(raw, at + 1, '{', '}');
            add(parameter(inner(raw, at + 2, end, '}')), quoted);
            return end;
        }
        if (isNameStart(next)) {
            std::size_t end = at + 1;
            while (end < raw.size() && isNameCharacter(raw[end])) {
                ++end;
            }
            add(variable(raw.substr(at + 1, end - at - 1)), quoted);
            return end;
        }
        if ((next >= '0' && next <= '9') ||
            std::string_view("@*#?$!-").find(next) != std::string_view::npos) {
            add(variable(raw.substr(at + 1, 1)), quoted);
            return at + 2;
        }
        current += '$';
        started = true;
        return at + 1;
    };

    std::size_t i = 0;
    if (raw.starts_with("~") && (raw.size() == 1 || raw[1] == '/')) {
        add(context_.home.empty() ? Word() : Word(context_.home), true);
        i = 1;
    }
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '\\') {
            if (i + 1 < raw.size() && raw[i + 1] != '\n') {
                current += raw[i + 1];
                started = true;
            }
            i += 2;
        } else if (c == '\'') {
            const std::size_t end = skipSingle(raw, i);
            current.append(inner(raw, i + 1, end, '\''));
            started = true;
            i = end;
        } else if (c == '"') {
            started = true;
            std::size_t j = i + 1;
            while (j < raw.size() && raw[j] != '"') {
                const char d = raw[j];
                if (d == '\\' && j + 1 < raw.size() &&
                    std::string_view("$`\"\\\n").find(raw[j + 1]) != std::string_view::npos) {
                    if (raw[j + 1] != '\n') {
                        current += raw[j + 1];
                    }
                    j += 2;
                } else if (d == '$' || d == '`') {
                    j = expansion(j, true);
                } else {
                    current += d;
                    ++j;
                }
            }
            i = j + 1;
        } else if (c == '$' || c == '`') {
            i = expansion(i, false);
        } else {
            current += c;
            started = true;
            ++i;
        }
    }
    finish();
}

std::vector<Word> ShellReader::expand(std::string_view raw) const {
    std::vector<Word> out;
    expandInto(raw, true, out);
    return out;
}

Word ShellReader::expandWhole(std::string_view raw) const {
    std::vector<Word> out;
    expandInto(raw, false, out);
    return out.empty() ? Word(std::string()) : out.front();
}

void ShellReader::assign(std::string_view word) {
    const auto equals = word.find('=');
    variables_.insert_or_assign(std::string(word.substr(0, equals)), expandWhole(word.substr(equals + 1)));
}

void ShellReader::changeFolder(const std::vector<std::string_view>& words, std::size_t at) {
    while (at < words.size() && words[at].starts_with('-') && words[at].size() > 1) {
        ++at;
    }
    const Word target =
        at < words.size() ? expandWhole(words[at]) : (context_.home.empty() ? Word() : Word(context_.home));
    if (!target || target->empty()) {
        folder_ = std::nullopt;
    } else if (target->front() == '/') {
        folder_ = std::filesystem::path(*target).lexically_normal().string();
    } else {
        folder_ = folder_ ? Word(joined(*folder_, *target)) : std::nullopt;
    }
}

void ShellReader::exec(const std::vector<std::string_view>& words, std::size_t at) {
    // exec's own options: "-a name" gives the program another argv[0].
    while (at < words.size() && words[at].starts_with('-') && words[at].size() > 1) {
        const bool named = words[at] == "-a";
        const bool last = words[at] == "--";
        at += named ? 2 : 1;
        if (last) {
            break;
        }
    }
    if (auto command = started(words, at)) {
        commands_.push_back(std::move(*command));
    }
}

std::optional<LauncherScript::Command> ShellReader::started(const std::vector<std::string_view>& words,
                                                            std::size_t at) const {
    std::vector<Word> command;
    for (; at < words.size(); ++at) {
        if (const auto redirect = redirection(words[at])) {
            at += redirect->target.empty() ? 1 : 0; // its target is the next word
            continue;
        }
        for (Word& word : expand(words[at])) {
            command.push_back(std::move(word));
        }
    }
    const std::size_t first = LauncherScript::programIndex(command);
    if (first >= command.size()) {
        return std::nullopt; // only redirections: the script goes on itself
    }
    command.erase(command.begin(), command.begin() + static_cast<std::ptrdiff_t>(first));
    Word& program = command.front();
    if (program && !program->empty() && program->front() != '/' && program->find('/') != std::string::npos) {
        program = folder_ ? Word(joined(*folder_, *program)) : std::nullopt;
    }
    return command;
}

void ShellReader::command(const std::vector<std::string_view>& words) {
    constexpr std::array reserved{
        std::string_view("!"),    std::string_view("{"),     std::string_view("}"),
        std::string_view("then"), std::string_view("else"),  std::string_view("elif"),
        std::string_view("do"),   std::string_view("done"),  std::string_view("fi"),
        std::string_view("if"),   std::string_view("while"), std::string_view("until"),
        std::string_view("time"), std::string_view("esac"),
    };
    std::size_t at = 0;
    while (at < words.size() && std::find(reserved.begin(), reserved.end(), words[at]) != reserved.end()) {
        ++at;
    }
    const std::size_t assignments = at;
    while (at < words.size() && isAssignment(words[at])) {
        ++at;
    }
    if (at == words.size()) {
        for (std::size_t i = assignments; i < at; ++i) {
            assign(words[i]);
        }
        return;
    }
    const std::string_view name = words[at];
    last_.reset();
    if (name == "export" || name == "readonly" || name == "local" || name == "declare" || name == "typeset") {
        for (std::size_t i = at + 1; i < words.size(); ++i) {
            if (isAssignment(words[i])) {
                assign(words[i]);
            }
        }
    } else if (name == "cd" || name == "pushd") {
        changeFolder(words, at + 1);
    } else if (name == "exec") {
        exec(words, at + 1);
    } else if (lastRuns_ && !isBuiltin(name)) {
        last_ = started(words, at);
    }
}

} // namespace

std::vector<LauncherScript::Command> LauncherScript::execCommands(std::string_view text,
                                                                  const Context& context) {
    return commands(text, context, false);
}

std::vector<LauncherScript::Command> LauncherScript::commandLine(std::string_view text,
                                                                 const Context& context) {
    return commands(text, context, true);
}

std::vector<LauncherScript::Command> LauncherScript::commands(std::string_view text, const Context& context,
                                                              bool lastRuns) {
    ShellReader reader(context, lastRuns);
    std::vector<std::string_view> words;
    for (const ShellToken& token : shellTokens(text)) {
        if (!token.separator) {
            words.push_back(token.text);
            continue;
        }
        reader.command(words);
        words.clear();
    }
    reader.command(words);
    return reader.take();
}

std::size_t LauncherScript::programIndex(const Command& command) {
    std::size_t index = 0;
    if (index < command.size() && command[index] && programFileName(*command[index]) == "env") {
        ++index;
        while (index < command.size() && command[index] &&
               (command[index]->starts_with('-') || command[index]->find('=') != std::string::npos)) {
            const std::string& word = *command[index];
            index += word == "-u" || word == "--unset" || word == "-C" || word == "--chdir" ? 2 : 1;
        }
    }
    return index;
}

std::optional<LauncherScript::Interpreter> LauncherScript::interpreter(std::string_view text) {
    if (!text.starts_with("#!")) {
        return std::nullopt;
    }
    std::string_view line =
        text.substr(2, text.find('\n') == std::string_view::npos ? text.size() - 2 : text.find('\n') - 2);
    line = trimmedASCII(line, " \t\r");
    const auto space = line.find_first_of(" \t");
    Interpreter found{std::string(line.substr(0, space)), std::nullopt};
    if (found.program.empty()) {
        return std::nullopt;
    }
    const std::string_view argument =
        space == std::string_view::npos ? std::string_view{} : trimmedASCII(line.substr(space), " \t");
    if (programFileName(found.program) != "env") {
        if (!argument.empty()) {
            found.argument = std::string(argument);
        }
        return found;
    }
    // "#!/usr/bin/env -S name -x": the first word that is no option or setting.
    std::string_view rest = argument;
    while (!rest.empty()) {
        const auto end = rest.find_first_of(" \t");
        const std::string_view word = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : trimmedASCII(rest.substr(end), " \t");
        if (!word.starts_with('-') && word.find('=') == std::string_view::npos) {
            found.program = std::string(word);
            if (!rest.empty()) {
                found.argument = std::string(rest);
            }
            return found;
        }
    }
    return std::nullopt;
}

bool LauncherScript::isShell(std::string_view name) {
    constexpr std::array shells{
        std::string_view("sh"),  std::string_view("bash"), std::string_view("dash"),
        std::string_view("zsh"), std::string_view("ksh"),  std::string_view("mksh"),
        std::string_view("ash"), std::string_view("yash"), std::string_view("posh"),
    };
    return std::find(shells.begin(), shells.end(), name) != shells.end();
}

} // namespace halvenmoor
