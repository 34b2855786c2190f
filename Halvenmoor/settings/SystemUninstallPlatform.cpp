#include "Halvenmoor/settings/SystemUninstallPlatform.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include "Halvenmoor/settings/BackgroundKeeper.h"
#include "platform/CommandRunner.h"
#include "platform/browser/NativeHostInstaller.h"
#include "platform/desktop/Keychain.h"
#include "platform/desktop/UserDefaults.h"
#include "platform/install/InstallTree.h"

namespace halvenmoor {

namespace fs = std::filesystem;

namespace {

// pkexec's answers when no password was given: the prompt was dismissed (126)
// or the authorization could not be had (127).
constexpr int promptDismissed = 126;
constexpr int notAuthorized = 127;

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

UninstallOutcome SystemUninstallPlatform::removeApp(bool keepPresent) {
    const auto tree = InstallTree::open(InstallTree::rootOf(places_.executable));
    const bool ownTree = tree && ::access(tree->root().c_str(), W_OK) == 0;
    bool privilegedRan = false;
    if (keepPresent || (tree && !ownTree)) {
        // A fixed command: nothing of this process's or the user's reaches it.
        const auto result = runner_->run(privilegedCommand(places_.systemTree));
        if (!result.started) {
            return UninstallOutcome::failed;
        }
        if (result.exitStatus == promptDismissed || result.exitStatus == notAuthorized) {
            return UninstallOutcome::cancelled;
        }
        privilegedRan = result.exitStatus == 0;
        if (!privilegedRan && !ownTree) {
            return UninstallOutcome::failed;
        }
    }
    // What is still there decides: the running copy may lie elsewhere than
    // the machine-wide place, and then it goes to the Trash as the user's own.
    if (tree && tree->anyFileLeft()) {
        if (!ownTree) {
            return UninstallOutcome::failed;
        }
        tree->moveToTrash(places_.dataHome);
        if (tree->anyFileLeft()) {
            return privilegedRan ? UninstallOutcome::removed : UninstallOutcome::failed;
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
    keychain_.deleteItem("places-key", &keeper_, once);
    QTimer::singleShot(10000, &keeper_, once);
}

void SystemUninstallPlatform::bootOutAgents() {
    keeper_.bootOutKeepAgent();
}

void SystemUninstallPlatform::quit() {
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

} // namespace halvenmoor
