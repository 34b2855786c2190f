#include "platform/DesktopEntry.h"

#include <algorithm>
#include <array>

#include "HalvenmoorCore/support/Text.h"
#include "platform/AppAliases.h"
#include "platform/CommandLine.h"
#include "platform/LauncherScript.h"

namespace halvenmoor {

namespace {

std::string unescapeString(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[i + 1]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            // Not a string escape: left for the Exec quoting rules to read.
            out += value[i];
            out += value[i + 1];
            break;
        }
        ++i;
    }
    return out;
}

} // namespace

bool DesktopEntry::isHostProgram(std::string_view name) {
    constexpr std::array hosts{
        std::string_view("sh"),       std::string_view("bash"),       std::string_view("dash"),
        std::string_view("zsh"),      std::string_view("ksh"),        std::string_view("fish"),
        std::string_view("perl"),     std::string_view("ruby"),       std::string_view("node"),
        std::string_view("nodejs"),   std::string_view("java"),       std::string_view("mono"),
        std::string_view("gjs"),      std::string_view("wine"),       std::string_view("flatpak"),
        std::string_view("snap"),     std::string_view("sudo"),       std::string_view("pkexec"),
        std::string_view("xdg-open"), std::string_view("gtk-launch"),
    };
    if (name.starts_with("python")) {
        return true;
    }
    return std::find(hosts.begin(), hosts.end(), name) != hosts.end();
}

std::vector<std::string> DesktopEntry::unitIDs() const {
    std::vector<std::string> ids;
    std::string_view stem = desktopID;
    if (stem.ends_with(".desktop")) {
        stem.remove_suffix(8);
    }
    if (!stem.empty()) {
        ids.emplace_back(stem);
    }
    if (flatpakID && !flatpakID->empty() && *flatpakID != stem) {
        ids.push_back(*flatpakID);
    }
    return ids;
}

std::optional<std::map<std::string, std::string>> DesktopEntry::readGroup(std::string_view text) {
    std::map<std::string, std::string> keys;
    bool found = false;
    bool inGroup = false;
    std::size_t at = 0;
    while (at <= text.size()) {
        const auto lineEnd = text.find('\n', at);
        std::string_view line =
            text.substr(at, lineEnd == std::string_view::npos ? text.size() - at : lineEnd - at);
        at = lineEnd == std::string_view::npos ? text.size() + 1 : lineEnd + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::string_view trimmed = trimmedASCII(line);
        if (trimmed.empty() || trimmed.front() == '#') {
            continue;
        }
        if (trimmed.front() == '[') {
            if (inGroup) {
                break;
            }
            inGroup = trimmed == "[Desktop Entry]";
            found = found || inGroup;
            continue;
        }
        if (!inGroup) {
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string key(trimmedASCII(line.substr(0, equals)));
        std::string_view value = line.substr(equals + 1);
        value.remove_prefix(std::min(value.size(), value.find_first_not_of(" \t")));
        if (!key.empty()) {
            keys.emplace(key, unescapeString(value));
        }
    }
    if (!found) {
        return std::nullopt;
    }
    return keys;
}

std::string DesktopEntry::execWord(std::string_view argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\"; // "\" escaping it, doubled for the string value
            quoted += c;
        } else if (c == '\\') {
            quoted += "\\\\\\\\";
        } else if (c == '%') {
            quoted += "%%";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

namespace {

// The arguments of an Exec value. With an address, the first file or URL
// field code (%f %F %u %U) standing as an argument of its own becomes the
// address, unchanged, and the address is added at the end when there is
// none; without one every field code expands to nothing.
std::optional<std::vector<std::string>> splitExec(std::string_view exec,
                                                  std::optional<std::string_view> address) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;   // something (even "") has started an argument
    bool hasContent = false;   // the argument is more than dropped field codes
    bool onlyFileCode = false; // the argument so far is one file or URL code
    bool quoted = false;
    bool placed = false;
    auto finish = [&] {
        if (inArgument && onlyFileCode && address && !placed) {
            arguments.emplace_back(*address);
            placed = true;
        } else if (inArgument && hasContent) {
            arguments.push_back(std::move(current));
        }
        current.clear();
        inArgument = hasContent = onlyFileCode = false;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() &&
                       std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                current += exec[++i];
            } else if (c == '%' && i + 1 < exec.size()) {
                if (exec[i + 1] == '%') {
                    current += '%';
                }
                ++i;
            } else {
                current += c;
            }
            onlyFileCode = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            finish();
        } else if (c == '"') {
            quoted = inArgument = hasContent = true;
            onlyFileCode = false;
        } else if (c == '%' && i + 1 < exec.size()) {
            const char code = exec[i + 1];
            // Field codes, and unknown codes (an error in the entry), expand to nothing.
            if (code == '%') {
                current += '%';
                hasContent = true;
                onlyFileCode = false;
            } else {
                onlyFileCode = !inArgument && std::string_view("fFuU").find(code) != std::string_view::npos;
            }
            inArgument = true;
            ++i;
        } else {
            current += c;
            inArgument = hasContent = true;
            onlyFileCode = false;
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    finish();
    if (address && !placed) {
        arguments.emplace_back(*address);
    }
    return arguments;
}

} // namespace

std::optional<std::vector<std::string>> DesktopEntry::execArguments(std::string_view exec) {
    return splitExec(exec, std::nullopt);
}

std::optional<std::vector<std::string>> DesktopEntry::launchArguments(std::string_view exec,
                                                                      std::string_view address) {
    auto arguments = splitExec(exec, address);
    if (!arguments || arguments->size() < 2) {
        return std::nullopt; // no program to run
    }
    return arguments;
}

std::optional<std::string> DesktopEntry::execProgram(const std::vector<std::string>& arguments) {
    const std::size_t index =
        LauncherScript::programIndex(LauncherScript::Command(arguments.begin(), arguments.end()));
    if (index >= arguments.size() || arguments[index].empty()) {
        return std::nullopt;
    }
    if (index + 1 < arguments.size() && isHostProgram(programFileName(arguments[index]))) {
        return std::nullopt;
    }
    return arguments[index];
}

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text, std::string desktopID,
                                                std::filesystem::path file) {
    const auto keys = readGroup(text);
    if (!keys) {
        return std::nullopt;
    }
    const auto value = [&](const std::string& key) -> const std::string* {
        const auto found = keys->find(key);
        return found == keys->end() ? nullptr : &found->second;
    };
    const std::string* type = value("Type");
    if (type == nullptr || *type != "Application") {
        return std::nullopt;
    }
    DesktopEntry entry;
    entry.bundleID = AppAliases::bundleID(desktopID);
    const std::string* name = value("Name");
    std::string_view stem = desktopID;
    if (stem.size() > 8 && stem.substr(stem.size() - 8) == ".desktop") {
        stem.remove_suffix(8);
    }
    entry.name =
        repairedUTF8(name != nullptr && !trimmedASCII(*name).empty() ? std::string_view(*name) : stem);
    entry.desktopID = std::move(desktopID);
    entry.file = std::move(file);
    if (const std::string* exec = value("Exec")) {
        if (auto arguments = execArguments(*exec)) {
            entry.program = execProgram(*arguments).value_or("");
            entry.arguments = *std::move(arguments);
        }
    }
    if (const std::string* path = value("Path")) {
        entry.workingFolder = *path;
    }
    for (const auto& [key, field] :
         {std::pair{"X-Flatpak", &entry.flatpakID}, std::pair{"X-SnapInstanceName", &entry.snapName}}) {
        if (const std::string* id = value(key); id != nullptr && !trimmedASCII(*id).empty()) {
            *field = std::string(trimmedASCII(*id));
        }
    }
    const std::string* noDisplay = value("NoDisplay");
    const std::string* hidden = value("Hidden");
    entry.noDisplay = noDisplay != nullptr && *noDisplay == "true";
    entry.hidden = hidden != nullptr && *hidden == "true";
    return entry;
}

} // namespace halvenmoor
