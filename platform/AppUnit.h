#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenmoor {

// The app that a process's systemd unit names. Desktops start each app in a
// unit of its own under the user's manager, and every process the app starts
// stays in it: "app-<launcher>-<app id>-<n>.scope" from GNOME's and KDE's
// menus, "app-<app id>@<n>.service" when KDE has systemd start the app,
// "app-flatpak-<id>-<n>.scope" from Flatpak, and "snap.<name>.<app>-<n>.scope"
// (or ".service") from Snap. A slice "app-<app id>.slice" groups the units of
// one app, as a terminal's tabs are grouped.
struct AppUnit {
    enum class Kind { desktop, snap };

    Kind kind = Kind::desktop;
    // For a desktop unit, the ids the app may go by, likeliest first: the id
    // after the launcher, then the whole name between "app-" and the
    // number, for a launcher that didn't escape the dashes of the id; each
    // with systemd's "\x2d" escapes undone. For a snap, its instance name.
    std::vector<std::string> ids;

    bool operator==(const AppUnit&) const = default;

    // The app of one unit name; none when the name is no app's.
    static std::optional<AppUnit> fromUnitName(std::string_view name);

    // The app of the innermost unit in a /proc/<pid>/cgroup text that names
    // one: the unified hierarchy's line ("0::/…"), else the systemd line of
    // an older layout ("1:name=systemd:/…"). None when no unit names an app.
    static std::optional<AppUnit> fromControlGroups(std::string_view text);

    // "\x2d" and the other \xNN escapes of a unit name undone; an escape
    // that isn't one is kept as it stands.
    static std::string unescape(std::string_view name);
};

} // namespace halvenmoor
