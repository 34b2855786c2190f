#include "platform/LinuxWorkspace.h"

#include <algorithm>

#include "PlatformTestSupport.h"
#include "platform/LinuxProcessSignaller.h"
#include "platform/ProcProcessTable.h"
#include "platform/XdgInstalledApps.h"

namespace halvenmoor {
namespace {

using testing::Child;
using testing::TempFolder;

// A real installed app (a copy of sleep with a desktop entry) and a real
// process of it.
class LinuxWorkspaceTest : public ::testing::Test {
  protected:
    LinuxWorkspaceTest() {
        folder.write("applications/org.example.Sleeper.desktop",
                     "[Desktop Entry]\nType=Application\nName=Sleeper\nExec=halvenmoor-sleeper %U\n");
        folder.write(
            "applications/sleeper-tool.desktop",
            "[Desktop Entry]\nType=Application\nName=Tool\nNoDisplay=true\nExec=halvenmoor-sleeper\n");
    }

    std::vector<WorkspaceApp> appsOf(Workspace& workspace, const Child& child) {
        auto apps = workspace.runningApps();
        apps.erase(std::remove_if(apps.begin(), apps.end(),
                                  [&](const auto& a) { return a.process.pid != child.pid(); }),
                   apps.end());
        return apps;
    }

    TempFolder folder;
    std::filesystem::path program = folder.copyProgram(testing::sleepProgram(), "bin/halvenmoor-sleeper");
    ProcProcessTable table;
    XdgInstalledApps installed{{folder / "applications"}, (folder / "bin").string()};
    LinuxProcessSignaller signaller;
    LinuxWorkspace workspace{table, installed, signaller};
};

TEST_F(LinuxWorkspaceTest, ListsTheUsersRunningAppsAndQuitsThem) {
    Child child(program, {"30"});
    const auto apps = appsOf(workspace, child);
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].bundleID, "org.example.Sleeper");
    EXPECT_EQ(apps[0].name, "Sleeper");
    EXPECT_EQ(apps[0].desktopFile, folder / "applications/org.example.Sleeper.desktop");
    EXPECT_EQ(apps[0].process.executable, program.string());
    EXPECT_EQ(apps[0].process.uid, ::getuid());
    EXPECT_TRUE(apps[0].regular);
    EXPECT_EQ(apps[1].bundleID, "sleeper-tool");
    EXPECT_FALSE(apps[1].regular);

    EXPECT_TRUE(workspace.terminate(apps[0]));
    EXPECT_EQ(child.waitForSignal(), SIGTERM);
    EXPECT_FALSE(workspace.terminate(apps[0]));
    EXPECT_TRUE(appsOf(workspace, child).empty());
}

TEST_F(LinuxWorkspaceTest, ForceTerminateEndsAnAppThatIgnoresTheRequest) {
    Child child(program, {"30"}, /*blockTerm=*/true);
    const auto apps = appsOf(workspace, child);
    ASSERT_FALSE(apps.empty());
    EXPECT_TRUE(workspace.terminate(apps[0]));
    EXPECT_FALSE(child.hasEnded());
    EXPECT_TRUE(workspace.forceTerminate(apps[0]));
    EXPECT_EQ(child.waitForSignal(), SIGKILL);
}

TEST_F(LinuxWorkspaceTest, LeavesOutOtherUsersProcesses) {
    Child child(program, {"30"});
    LinuxWorkspace someoneElse(table, installed, signaller, ::getuid() + 1);
    EXPECT_TRUE(appsOf(someoneElse, child).empty());
}

} // namespace
} // namespace halvenmoor
