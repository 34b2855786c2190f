#include "platform/XdgInstalledApps.h"

#include <algorithm>

#include "PlatformTestSupport.h"

namespace halvenmoor {
namespace {

using testing::ScopedEnvironment;
using testing::TempFolder;
using Paths = std::vector<std::filesystem::path>;

std::string entryText(const std::string& name, const std::string& exec, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + extra;
}

// A user folder and two system folders of entries, and a bin folder on the
// search path.
class XdgInstalledAppsTest : public ::testing::Test {
  protected:
    XdgInstalledAppsTest() {
        for (const char* tool : {"bin/editor", "bin/viewer", "opt/real-browser"}) {
            folder.copyProgram(testing::sleepProgram(), tool);
        }
        std::filesystem::create_symlink(folder / "opt/real-browser", folder / "bin/browser");
    }

    const DesktopEntry* find(const DesktopAppIndex& index, const std::string& id) {
        const auto& entries = index.entries();
        const auto found =
            std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.desktopID == id; });
        return found == entries.end() ? nullptr : &*found;
    }

    TempFolder folder;
    std::filesystem::path user = folder / "home/applications";
    std::filesystem::path system = folder / "usr/applications";
    std::filesystem::path local = folder / "local/applications";
    XdgInstalledApps apps{{user, local, system}, "relative/bin::" + (folder / "bin").string()};
};

TEST_F(XdgInstalledAppsTest, TheFirstFileOfAnIdIsInForce) {
    folder.write("usr/applications/editor.desktop", entryText("System Editor", "editor %F"));
    folder.write("home/applications/editor.desktop", entryText("My Editor", "editor"));
    folder.write("usr/applications/viewer.desktop", entryText("Viewer", "viewer"));
    folder.write("home/applications/viewer.desktop", entryText("Viewer", "viewer", "Hidden=true\n"));
    folder.write("local/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=x\n");
    folder.write("usr/applications/link.desktop", entryText("Not reached", "editor"));
    folder.write("usr/applications/notes.txt", entryText("Not an entry", "editor"));
    folder.write("usr/applications/helper.desktop", entryText("Helper", "editor", "NoDisplay=true\n"));

    const auto index = apps.index();
    std::vector<std::string> ids;
    for (const auto& entry : index->entries()) {
        ids.push_back(entry.desktopID);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"editor.desktop", "helper.desktop"}));
    ASSERT_TRUE(find(*index, "editor.desktop"));
    EXPECT_EQ(find(*index, "editor.desktop")->name, "My Editor");
    EXPECT_EQ(find(*index, "editor.desktop")->file, user / "editor.desktop");
    EXPECT_TRUE(find(*index, "helper.desktop")->noDisplay);
}

TEST_F(XdgInstalledAppsTest, NamesEntriesInSubfoldersAndGivesAliasesTheirIdentifiers) {
    folder.write("usr/applications/kde/konsole.desktop", entryText("Konsole", "viewer"));
    folder.write("usr/applications/chromium.desktop", entryText("Chromium", "browser %U"));
    folder.write("usr/applications/org.mozilla.firefox.desktop", entryText("Firefox", "browser"));

    const auto index = apps.index();
    ASSERT_TRUE(find(*index, "kde-konsole.desktop"));
    EXPECT_EQ(find(*index, "kde-konsole.desktop")->bundleID, "kde-konsole");
    EXPECT_EQ(find(*index, "chromium.desktop")->bundleID, "org.chromium.Chromium");
    EXPECT_EQ(find(*index, "org.mozilla.firefox.desktop")->bundleID, "org.mozilla.firefox");
}

TEST_F(XdgInstalledAppsTest, ResolvesProgramsAndMapsRunningExecutablesToApps) {
    folder.write("usr/applications/a.desktop", entryText("A", "browser --new-window %U"));
    folder.write("usr/applications/b.desktop",
                 entryText("B", "\"" + (folder / "bin/browser").string() + "\""));
    folder.write("usr/applications/c.desktop", entryText("C", "env MODE=1 editor"));
    folder.write("usr/applications/gone.desktop", entryText("Gone", "not-installed"));
    folder.write("usr/applications/rel.desktop", entryText("Relative", "bin/editor"));
    folder.write("usr/applications/shell.desktop", entryText("Shell", "sh -c editor"));
    folder.write("usr/applications/shell-text.desktop", entryText("Shell text", "sh -c \"echo hi\""));

    const auto index = apps.index();
    const auto browser = folder / "opt/real-browser"; // through the symbolic link
    EXPECT_EQ(find(*index, "a.desktop")->executables, Paths{browser});
    EXPECT_EQ(find(*index, "b.desktop")->executables, Paths{browser});
    EXPECT_EQ(find(*index, "c.desktop")->executables, Paths{folder / "bin/editor"});
    EXPECT_EQ(find(*index, "shell.desktop")->executables, Paths{folder / "bin/editor"});
    for (const char* id : {"a.desktop", "b.desktop", "c.desktop", "shell.desktop"}) {
        EXPECT_TRUE(find(*index, id)->recognised) << id;
    }
    for (const char* id : {"gone.desktop", "rel.desktop", "shell-text.desktop"}) {
        ASSERT_TRUE(find(*index, id)) << id; // still installed apps, only never matched to a process
        EXPECT_TRUE(find(*index, id)->executables.empty()) << id;
        EXPECT_FALSE(find(*index, id)->recognised) << id;
    }
    EXPECT_EQ(index->bundleIDs(browser.string()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(index->bundleIDs((folder / "bin/browser").string()), std::vector<std::string>{});
    EXPECT_EQ(index->entriesRunning("/bin/sh").size(), 0u);
}

// What Flatpak and snapd install: entries that start the app in a sandbox,
// known by the ids their keys give.
TEST_F(XdgInstalledAppsTest, KnowsSandboxedAppsByTheirIds) {
    folder.write("local/applications/com.valvesoftware.Steam.desktop",
                 entryText("Steam",
                           "/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=/app/bin/steam "
                           "--file-forwarding com.valvesoftware.Steam @@u %U @@",
                           "X-Flatpak=com.valvesoftware.Steam\n"));
    folder.write("usr/applications/discord_discord.desktop",
                 entryText("Discord",
                           "env BAMF_DESKTOP_FILE_HINT=/x/discord_discord.desktop /snap/bin/discord %U",
                           "X-SnapInstanceName=discord\n"));
    folder.write("usr/applications/chat.desktop", entryText("Chat", "/snap/bin/chat.app"));
    const auto index = apps.index();
    const DesktopEntry* steam = find(*index, "com.valvesoftware.Steam.desktop");
    EXPECT_EQ(steam->flatpakID, "com.valvesoftware.Steam");
    EXPECT_TRUE(steam->recognised);
    EXPECT_EQ(find(*index, "discord_discord.desktop")->snapName, "discord");
    EXPECT_EQ(find(*index, "chat.desktop")->snapName, "chat");
    EXPECT_TRUE(find(*index, "chat.desktop")->executables.empty()); // never snap's own program

    const auto unit = AppUnit::fromUnitName("app-flatpak-com.valvesoftware.Steam-4242.scope");
    ASSERT_TRUE(unit);
    ASSERT_EQ(index->entriesOfUnit(*unit).size(), 1u);
    EXPECT_EQ(index->entriesOfUnit(*unit).front()->bundleID, "com.valvesoftware.Steam");
    EXPECT_EQ(index->entriesOfSnap("discord").front()->bundleID, "discord_discord");
}

TEST_F(XdgInstalledAppsTest, ReadsTheFoldersAgainOnlyWhenTheyChange) {
    // Folder times set well in the past, so that any change made later shows
    // even within the file system's timestamp granularity.
    const auto settle = [&] {
        const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto& item : std::filesystem::recursive_directory_iterator(folder.path())) {
            if (item.is_directory()) {
                std::filesystem::last_write_time(item.path(), past);
            }
        }
    };
    folder.write("usr/applications/a.desktop", entryText("A", "editor"));
    settle();
    const auto first = apps.index();
    EXPECT_EQ(apps.index(), first);

    // A new folder of the user's (missing at first) and a new subfolder.
    folder.write("home/applications/b.desktop", entryText("B", "editor"));
    settle();
    const auto second = apps.index();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->entries().size(), 2u);
    EXPECT_EQ(apps.index(), second);
    folder.write("usr/applications/sub/c.desktop", entryText("C", "editor"));
    EXPECT_EQ(apps.index()->entries().size(), 3u);
    EXPECT_EQ(first->entries().size(), 1u); // an index handed out never changes
}

TEST(XdgInstalledApps, TakesItsFoldersFromTheEnvironment) {
    {
        ScopedEnvironment dataHome("XDG_DATA_HOME", "/data/home");
        ScopedEnvironment dataDirs("XDG_DATA_DIRS", "/a:relative::/b/:/a");
        EXPECT_EQ(XdgInstalledApps::applicationDirectoriesFromEnvironment(),
                  (Paths{"/data/home/applications", "/a/applications", "/b/applications"}));
    }
    {
        ScopedEnvironment home("HOME", "/home/someone");
        ScopedEnvironment dataHome("XDG_DATA_HOME", "not/absolute");
        ScopedEnvironment dataDirs("XDG_DATA_DIRS", std::nullopt);
        EXPECT_EQ(XdgInstalledApps::applicationDirectoriesFromEnvironment(),
                  (Paths{"/home/someone/.local/share/applications", "/usr/local/share/applications",
                         "/usr/share/applications"}));
    }
}

} // namespace
} // namespace halvenmoor
