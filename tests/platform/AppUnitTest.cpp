#include "platform/AppUnit.h"

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

using Ids = std::vector<std::string>;

AppUnit desktop(Ids ids) {
    return AppUnit{AppUnit::Kind::desktop, std::move(ids)};
}

AppUnit snap(std::string name) {
    return AppUnit{AppUnit::Kind::snap, {std::move(name)}};
}

// /proc/<pid>/cgroup as the desktops and sandboxes leave it.
TEST(AppUnit, ReadsTheAppOfAProcesssUnit) {
    constexpr std::string_view user = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
    struct Case {
        std::string text;
        std::optional<AppUnit> unit;
    };
    const std::vector<Case> cases{
        // GNOME's menu, an id with dots and one with an escaped dash.
        {std::string(user) + "app-gnome-org.gnome.Maps-2384.scope\n",
         desktop({"org.gnome.Maps", "gnome-org.gnome.Maps"})},
        {std::string(user) + "app-gnome-google\\x2dchrome-11305.scope\n",
         desktop({"google-chrome", "gnome-google-chrome"})},
        // KDE: a scope without a launcher, and a service systemd started.
        {std::string(user) + "app-org.kde.dolphin-a0b1c2.scope\n", desktop({"org.kde.dolphin"})},
        {std::string(user) + "app-org.kde.konsole@5e1f2a.service\n", desktop({"org.kde.konsole"})},
        {std::string(user) + "app-kde-steam@autostart.service\n", desktop({"steam", "kde-steam"})},
        // A terminal's tab in its own scope, grouped in the terminal's slice.
        {std::string(user) + "app-org.gnome.Terminal.slice/vte-spawn-6d0f9c8e.scope\n",
         desktop({"org.gnome.Terminal"})},
        // Flatpak and Snap.
        {std::string(user) + "app-flatpak-com.valvesoftware.Steam-28211.scope\n",
         desktop({"com.valvesoftware.Steam", "flatpak-com.valvesoftware.Steam"})},
        {std::string(user) + "snap.discord.discord-0d6c6b3c-5b7e-4c1e-8d3a-1f2e3d4c5b6a.scope\n",
         snap("discord")},
        {std::string(user) + "snap.firefox.firefox.8a1b2c3d.scope\n", snap("firefox")},
        {"0::/system.slice/snap.spotify.spotify.service\n", snap("spotify")},
        // The older layout with a systemd line of its own.
        {"12:pids:/user.slice\n1:name=systemd:/user.slice/user-1000.slice/user@1000.service/"
         "app-gnome-gimp-4242.scope\n0::/\n",
         desktop({"gimp", "gnome-gimp"})},
        // No app's unit: the session's own, a plain service, a container.
        {"0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
        {std::string(user) + "dbus.service\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/user@1000.service/session.slice/org.gnome.Shell@x11.service\n",
         std::nullopt},
        {"0::/\n", std::nullopt},
        {"9:name=systemd:/\n0::/\n", std::nullopt},
        {"", std::nullopt},
        // Names that only look like an app's.
        {std::string(user) + "app-.scope\n", std::nullopt},
        {std::string(user) + "app-gnome-.scope\n", std::nullopt},
        {std::string(user) + "app-gnome-gimp-.scope\n", std::nullopt},
        {std::string(user) + "app-gnome-gimp.mount\n", std::nullopt},
        {std::string(user) + "snap..x.scope\n", std::nullopt},
        {std::string(user) + "snap.x\n", std::nullopt},
        {"garbage without lines", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppUnit::fromControlGroups(c.text), c.unit) << c.text;
    }
}

TEST(AppUnit, UndoesOnlyWholeEscapes) {
    EXPECT_EQ(AppUnit::unescape("a\\x2db\\x2Fc"), "a-b/c");
    EXPECT_EQ(AppUnit::unescape("a\\x2"), "a\\x2");
    EXPECT_EQ(AppUnit::unescape("a\\xzzb\\"), "a\\xzzb\\");
}

} // namespace
} // namespace halvenmoor
