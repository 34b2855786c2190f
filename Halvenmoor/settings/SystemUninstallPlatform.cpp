#include "Halvenmoor/settings/SystemUninstallPlatform.h"

#include <csignal>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include "Halvenmoor/settings/BackgroundKeeper.h"
#include "platform/CommandRunner.h"
#include "platform/LinuxProcessSignaller.h"
#include "platform/ProcProcessTable.h"
#include "platform/browser/NativeHostInstaller.h"
#include "platform/desktop/Keychain.h"
#include "platform/desktop/UserDefaults.h"
#include "platform/install/InstallTree.h"

namespace halvenmoor {

namespace fs = std::filesystem;

namespace {

// pkexec's own answers: the user dismissed its prompt (126); the program is
// missing, the authorization could not be had or pkexec failed (127), which
// is a failure, not a cancel.
constexpr int promptDismissed = 126;
constexpr int pkexecFailed = 127;

} // namespace

std::vector<std::string> SystemUninstallPlatform::privilegedCommand(const fs::path& systemTree) {
    return {"/usr/bin/pkexec", (systemTree / "bin" / "halvenmoor-remove-system").string()};
}

SystemUninstallPlatform::SystemUninstallPlatform(Places places, BackgroundKeeper& keeper, Keychain keychain,
                                                 std::shared_ptr<CommandRunner> runner)
    : places_(std::move(places)), keeper_(keeper), keychain_(keychain), runner_(std::move(runner)) {}

bool SystemUninstallPlatform::keepAgentPresent() const {
    return keeper_.agent().keepAgentInstalled();
}

bool SystemUninstallPlatform::installed() const {
    return InstallTree::open(InstallTree::rootOf(places_.executable)).has_value();
}

UninstallRemoval SystemUninstallPlatform::removeApp(bool keepPresent) {
    const auto tree = InstallTree::open(InstallTree::rootOf(places_.executable));
    const bool ownTree = tree && ::access(tree->root().c_str(), W_OK) == 0;
    bool privilegedRan = false;
    if (keepPresent || (tree && !ownTree)) {
        // A fixed command: nothing of this process's or the user's reaches it.
        const auto result = runner_->run(privilegedCommand(places_.systemTree));
        if (!result.started) {
            return UninstallOutcome::failed;
        }
        if (result.exitStatus == promptDismissed) {
            return UninstallOutcome::cancelled;
        }
        if (result.exitStatus == pkexecFailed) {
            return UninstallOutcome::failed;
        }
        privilegedRan = result.exitStatus == 0;
        if (!privilegedRan && !ownTree) {
            return UninstallOutcome::failed;
        }
    }
    // What is still there decides: the running copy may lie elsewhere than
    // the machine-wide place, and then it goes to the Trash as the user's own.
    if (const std::size_t before = tree ? tree->filesLeft() : 0; before > 0) {
        if (!ownTree) {
            return privilegedRan ? UninstallRemoval(UninstallOutcome::partlyRemoved, tree->root().string())
                                 : UninstallRemoval(UninstallOutcome::failed);
        }
        tree->moveToTrash(places_.dataHome);
        // Files that stayed are said, unless nothing at all was removed.
        if (const std::size_t after = tree->filesLeft(); after > 0) {
            return privilegedRan || after < before
                       ? UninstallRemoval(UninstallOutcome::partlyRemoved, tree->root().string())
                       : UninstallRemoval(UninstallOutcome::failed);
        }
    }
    return tree || privilegedRan ? UninstallOutcome::removed : UninstallOutcome::failed;
}

void SystemUninstallPlatform::stopKeepAgent() {
    keeper_.bootOutKeepAgent();
}

void SystemUninstallPlatform::removeUserData(std::function<void()> done) {
    auto rest = std::make_shared<std::function<void()>>([places = places_, done = std::move(done)] {
        std::error_code error;
        // remove_all removes links themselves, never what they point to.
        fs::remove_all(places.dataFolder, error);
        userDefaults().clear();
        userDefaults().sync();
        fs::remove(places.settingsFile, error);
        NativeHostInstaller(NativeHostInstaller::installed()).disconnectAll();
        done();
    });
    // Once: after the keychain answers, or after ten seconds without an answer.
    auto once = [rest] {
        if (*rest) {
            auto run = std::move(*rest);
            *rest = nullptr;
            run();
        }
    };
    // Every item of the app goes, whichever answers last.
    auto left = std::make_shared<std::size_t>(places_.keychainAccounts.size());
    for (const std::string& account : places_.keychainAccounts) {
        keychain_.deleteItem(account, &keeper_, [left, once] {
            if (--*left == 0) {
                once();
            }
        });
    }
    if (places_.keychainAccounts.empty()) {
        QTimer::singleShot(0, &keeper_, once);
    }
    QTimer::singleShot(10000, &keeper_, once);
}

void SystemUninstallPlatform::bootOutAgents() {
    keeper_.bootOutKeepAgent();
    stopOtherInstances(places_.executable);
}

void SystemUninstallPlatform::stopOtherInstances(const std::filesystem::path& executable) {
    // A background instance waits for this one to quit and would then take
    // its place: every other process of this very program of this user ends.
    std::error_code error;
    const fs::path program = fs::canonical(executable, error);
    if (error) {
        return;
    }
    const ProcProcessTable table;
    LinuxProcessSignaller signaller;
    const auto self = static_cast<std::int32_t>(::getpid());
    for (const ProcessInfo& process :
         table.listWhere([&program](std::string_view path) { return path == program.native(); })) {
        if (process.pid != self && process.uid == ::getuid()) {
            signaller.signal(process.identity(), SIGTERM);
        }
    }
}

void SystemUninstallPlatform::quit() {
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

} // namespace halvenmoor
