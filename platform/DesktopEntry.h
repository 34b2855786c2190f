#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

// An installed application as a desktop entry file describes it.
struct DesktopEntry {
    std::string
        desktopID; // "org.gnome.Maps.desktop"; a file in a subfolder "kde/x.desktop" is "kde-x.desktop"
    std::string bundleID; // the identifier the rest of the system knows it by (AppAliases)
    std::string name;     // Name, or the id without ".desktop" when the entry has none
    std::filesystem::path file;
    std::string program; // the program of the Exec line as written (execProgram); empty when none
    // The programs whose processes are this app: the program of the Exec line,
    // found through PATH when it is a bare name, with symbolic links resolved,
    // the programs its launcher script hands over to (AppLaunch), and any
    // program its wrapper script is known to start. Empty when the entry
    // names no program that exists, or only a shell or interpreter that runs
    // something else.
    std::vector<std::filesystem::path> executables;
    std::vector<std::string> arguments = {}; // the Exec line's, field codes dropped
    std::string workingFolder = {};          // Path: where the app starts; empty when not given
    // Scripts an interpreter runs as this app, and those interpreters.
    std::vector<std::filesystem::path> scripts = {};
    std::vector<std::filesystem::path> interpreters = {};
    // The sandboxed app it starts: X-Flatpak or "flatpak run <id>";
    // X-SnapInstanceName or "/snap/bin/<name>".
    std::optional<std::string> flatpakID = {};
    std::optional<std::string> snapName = {};
    // Whether a running process of the app can be told whichever way it is
    // started (AppLaunch::known). Apps that can't are still closed when a
    // desktop starts them in a unit of their own, but not otherwise.
    bool recognised = false;
    bool noDisplay = false; // kept out of menus: not an app the user picks
    bool hidden = false;    // deleted by the user; it still hides entries of the same id further down

    bool operator==(const DesktopEntry&) const = default;

    // The keys of the file's [Desktop Entry] group with the escapes of string
    // values (\s \n \t \r \\) undone; other groups are ignored. None when the
    // group is missing.
    static std::optional<std::map<std::string, std::string>> readGroup(std::string_view text);

    // The arguments of an Exec value (after readGroup's unescaping): quoting
    // undone, "%%" made "%", and field codes such as %U dropped, with an
    // argument that was only a field code dropped whole. None when a quote is
    // left open.
    static std::optional<std::vector<std::string>> execArguments(std::string_view exec);

    // One argument as an Exec value writes it: in double quotes with the
    // reserved characters escaped, then "%" doubled and backslashes doubled
    // once more for the string-value level. execArguments(readGroup's value)
    // gives the argument back.
    static std::string execWord(std::string_view argument);

    // The arguments that open one address with the app: those of its Exec
    // value, with its first file or URL field code (%f %F %u %U, standing as
    // an argument of its own) replaced by the address as one argument, or the
    // address added at the end when it has none. None when a quote is left
    // open or no program is named.
    static std::optional<std::vector<std::string>> launchArguments(std::string_view exec,
                                                                   std::string_view address);

    // The program the arguments run: the first one, or the one after "env"
    // and its settings. None when there is none, or when it is a shell,
    // interpreter or launcher given further arguments: its processes can't be
    // told apart from every other use of that program.
    static std::optional<std::string> execProgram(const std::vector<std::string>& arguments);

    // Programs that run something else named by their arguments: shells,
    // interpreters and launchers ("python3.11" counts as "python").
    static bool isHostProgram(std::string_view name);

    // The ids a desktop's systemd unit may name the app by: the desktop-file
    // id without ".desktop", and its Flatpak id.
    std::vector<std::string> unitIDs() const;

    // An application entry from a file's text, with its program not yet
    // looked up in the file system (executables stays empty). None unless the file holds a
    // [Desktop Entry] group of Type=Application.
    static std::optional<DesktopEntry> parse(std::string_view text, std::string desktopID,
                                             std::filesystem::path file);
};

} // namespace halvenmoor
