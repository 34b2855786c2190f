#include "Halvenmoor/settings/SystemUninstallPlatform.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "Halvenmoor/settings/BackgroundKeeper.h"
#include "platform/CommandRunner.h"
#include "platform/install/InstallTree.h"
#include "tests/Halvenmoor/settings/FakeLoginAgent.h"
#include "tests/platform/desktop/MemorySecrets.h"
#include "tests/support/AppScopes.h"
#include "tests/support/ProcessTestSupport.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

namespace fs = std::filesystem;

// Answers every command with one exit status and records the commands.
class FakeRunner final : public CommandRunner {
  public:
    Result run(const std::vector<std::string>& argv) override {
        commands.push_back(argv);
        return Result{true, exitStatus};
    }
    int exitStatus = 0;
    std::vector<std::vector<std::string>> commands;
};

class SystemUninstallPlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = folder / "home/.local/opt/halvenmoor";
        InstallManifest manifest;
        manifest.files = {"bin/Halvenmoor", "install-manifest.json"};
        manifest.directories = {"bin"};
        folder.write("home/.local/opt/halvenmoor/bin/Halvenmoor", "app");
        folder.write("home/.local/opt/halvenmoor/install-manifest.json", manifest.write());
    }

    SystemUninstallPlatform platform(const fs::path& executable) {
        return SystemUninstallPlatform({.executable = executable,
                                        .dataFolder = folder / "home/.local/share/Halvenmoor",
                                        .dataHome = folder / "home/.local/share",
                                        .settingsFile = folder / "settings.conf",
                                        .systemTree = "/opt/halvenmoor"},
                                       keeper, Keychain(secrets), runner);
    }

    testing::TempFolder folder;
    fs::path root;
    std::shared_ptr<testing::AgentState> agent = std::make_shared<testing::AgentState>();
    testing::ScratchDefaults defaults;
    BackgroundKeeper keeper{std::make_unique<testing::FakeLoginAgent>(agent), *defaults, {}};
    testing::MemorySecrets secrets;
    std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
};

TEST_F(SystemUninstallPlatformTest, TheUsersOwnCopyGoesToTheTrashWithoutThePassword) {
    auto own = platform(root / "bin/Halvenmoor");
    EXPECT_TRUE(own.installed());
    EXPECT_EQ(own.removeApp(false).outcome, UninstallOutcome::removed);
    EXPECT_TRUE(runner->commands.empty());
    EXPECT_FALSE(fs::exists(root));
    EXPECT_TRUE(fs::exists(folder / "home/.local/share/Trash/files/halvenmoor/bin/Halvenmoor"));
}

// The administrator's command is fixed; a dismissed prompt (pkexec's 126)
// is a cancel, and pkexec's own failure (127: no such program, no
// authorization, an error) a failure, both changing nothing; a command that
// found nothing at the fixed place still leaves the running copy, which goes
// to the Trash as the user's own.
TEST_F(SystemUninstallPlatformTest, WithTheKeepAgentTheFixedCommandRunsAndWhatIsLeftIsRemovedAfter) {
    auto own = platform(root / "bin/Halvenmoor");
    const struct {
        int status;
        UninstallOutcome outcome;
    } refusals[] = {{126, UninstallOutcome::cancelled}, {127, UninstallOutcome::failed}};
    for (const auto& refusal : refusals) {
        runner->exitStatus = refusal.status;
        EXPECT_EQ(own.removeApp(true).outcome, refusal.outcome) << refusal.status;
        EXPECT_TRUE(fs::exists(root / "bin/Halvenmoor")) << refusal.status;
    }
    EXPECT_EQ(runner->commands.back(),
              (std::vector<std::string>{"/usr/bin/pkexec", "/opt/halvenmoor/bin/halvenmoor-remove-system"}));
    runner->exitStatus = 0;
    EXPECT_EQ(own.removeApp(true).outcome, UninstallOutcome::removed);
    EXPECT_FALSE(fs::exists(root / "bin/Halvenmoor"));
}

// Files of the running copy that the Trash move leaves are said, with where
// they lie, after the administrator's step as after the user's own.
TEST_F(SystemUninstallPlatformTest, WhatTheTrashMoveLeavesIsNotRemoved) {
    InstallManifest manifest;
    manifest.files = {"bin/Halvenmoor", "lib/stuck", "install-manifest.json"};
    manifest.directories = {"bin", "lib"};
    auto own = platform(root / "bin/Halvenmoor");
    for (const bool keep : {true, false}) {
        folder.write("home/.local/opt/halvenmoor/install-manifest.json", manifest.write());
        folder.write("home/.local/opt/halvenmoor/bin/Halvenmoor", "app");
        // A folder where a file was installed stays wherever it is moved from.
        fs::create_directories(root / "lib/stuck/inside");
        runner->exitStatus = 0;
        const UninstallRemoval removal = own.removeApp(keep);
        EXPECT_EQ(removal.outcome, UninstallOutcome::partlyRemoved) << keep;
        EXPECT_EQ(removal.left, root.string()) << keep;
        EXPECT_FALSE(fs::exists(root / "bin/Halvenmoor")) << keep;
        EXPECT_TRUE(fs::exists(root / "lib/stuck/inside")) << keep;
    }
}

TEST_F(SystemUninstallPlatformTest, ABuildFolderIsNeverRemoved) {
    folder.write("build/bin/Halvenmoor", "app");
    auto build = platform(folder / "build/bin/Halvenmoor");
    EXPECT_FALSE(build.installed());
    EXPECT_EQ(build.removeApp(false).outcome, UninstallOutcome::failed);
    EXPECT_TRUE(fs::exists(folder / "build/bin/Halvenmoor"));
}

// A background instance waiting for the app to quit would take its place
// after an uninstall: it ends, and a program that only looks alike stays.
TEST_F(SystemUninstallPlatformTest, OtherInstancesOfTheProgramEnd) {
    const fs::path program = folder.copyProgram("/bin/sleep", "bin/Halvenmoor");
    const fs::path other = folder.copyProgram("/bin/sleep", "bin/other");
    // Each program started here ends with the test, whichever check fails.
    struct Started {
        pid_t pid = 0;
        bool reaped = false;
        ~Started() {
            if (pid > 0 && !reaped) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    };
    const auto start = [](const fs::path& path, Started& started) {
        std::string name = path.string();
        std::string seconds = "600";
        char* arguments[] = {name.data(), seconds.data(), nullptr};
        EXPECT_EQ(::posix_spawn(&started.pid, name.c_str(), nullptr, nullptr, arguments, nullptr), 0);
    };
    Started instance;
    Started stranger;
    start(program, instance);
    start(other, stranger);
    // Started: its executable reads as the copy, not as the shell's.
    ASSERT_TRUE(testing::eventually([&] {
        std::error_code failed;
        return fs::read_symlink("/proc/" + std::to_string(instance.pid) + "/exe", failed) == program;
    }));
    SystemUninstallPlatform::stopOtherInstances(program);
    int status = 0;
    EXPECT_TRUE(testing::eventually([&] {
        instance.reaped = ::waitpid(instance.pid, &status, WNOHANG) == instance.pid;
        return instance.reaped;
    }));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(::waitpid(stranger.pid, &status, WNOHANG), 0) << "a different program keeps running";
}

} // namespace
} // namespace halvenmoor
