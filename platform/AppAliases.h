#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

// How Linux apps get the identifiers that blocks, the browser tables and the
// protected-app lists use. An app is known by its desktop-file id without
// ".desktop" ("org.gnome.Maps.desktop" is "org.gnome.Maps"), except for the
// apps this table names: browsers, system monitors and settings apps, which
// carry the identifiers the rest of the system knows them by. Flatpak ids such
// as "org.mozilla.firefox.desktop" already are those identifiers.
class AppAliases {
  public:
    struct Alias {
        std::string_view desktopID;
        std::string_view bundleID;
    };

    // A program that a wrapper script in an entry's Exec line starts: the
    // running process shows this program, never the script.
    struct LaunchedProgram {
        std::string_view desktopID;
        std::string_view executable;
    };

    static std::span<const Alias> aliases();
    static std::span<const LaunchedProgram> launchedPrograms();

    // "chromium.desktop" -> "org.chromium.Chromium"; "org.gnome.Maps.desktop"
    // -> "org.gnome.Maps".
    static std::string bundleID(std::string_view desktopID);

    // Every desktop-file id that carries the identifier: the aliased ones in
    // table order, then the identifier's own id ("<identifier>.desktop").
    static std::vector<std::string> desktopIDs(std::string_view bundleID);

    // The programs known to be started by the entry's wrapper script.
    static std::vector<std::string_view> launchedExecutables(std::string_view desktopID);
};

} // namespace halvenmoor
