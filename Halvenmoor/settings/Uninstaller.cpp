#include "Halvenmoor/settings/Uninstaller.h"

#include "Halvenmoor/text/Localized.h"
#include "daemon/Daemon.h"

namespace halvenmoor {

Uninstaller::Uninstaller(UninstallServices services, std::shared_ptr<UninstallPlatform> platform,
                         QObject* parent)
    : QObject(parent), services_(std::move(services)), platform_(std::move(platform)) {}

void Uninstaller::setProgress(std::optional<QString> progress) {
    if (progress != progress_) {
        progress_ = std::move(progress);
        emit progressChanged();
    }
}

void Uninstaller::uninstall(std::function<void(bool)> done) {
    if (running_) {
        return;
    }
    done_ = std::move(done);
    // 1. Anything locked: refused before anything is touched.
    if ((services_.anyBlockLocked && services_.anyBlockLocked()) ||
        (services_.settingsLockEngaged && services_.settingsLockEngaged())) {
        setProgress(text("Unavailable while a block or session is locked"));
        finish(false);
        return;
    }
    running_ = true;
    // 2-3. The daemon's own state decides, not the monitor's copy.
    setProgress(text("Checking session…"));
    services_.onDaemon([](Daemon& daemon) { return daemon.canUninstall() ? int(removed) : int(refused); },
                       this,
                       [this](int allowed) {
                           if (allowed != removed) {
                               setProgress(text("Refused: a Firm or Locked session is running."));
                               finish(false);
                               return;
                           }
                           removeApp();
                       });
}

void Uninstaller::removeApp() {
    // 4-5. One reading of the keep agent; the login agent off unless this is
    // the background agent itself.
    setProgress(text("Removing Halven Moor…"));
    keepPresent_ = platform_->keepAgentPresent();
    keeperSwitchedOff_ = false;
    if (!keepPresent_ && !services_.background && services_.keeperOn && services_.keeperOn()) {
        services_.setKeeper(false);
        keeperSwitchedOff_ = true;
    }
    // The check, the removal and the purge run as one operation of the
    // daemon's queue, so no schedule can start a session between them. The
    // check is made again: a session may have started since the first look.
    const bool keepPresent = keepPresent_;
    std::weak_ptr<UninstallPlatform> platform = platform_;
    auto left = std::make_shared<std::string>();
    services_.onDaemon(
        [platform, keepPresent, left](Daemon& daemon) {
            if (!daemon.canUninstall()) {
                return int(refused);
            }
            const auto shared = platform.lock();
            if (!shared) {
                return int(failed);
            }
            const UninstallRemoval removal = shared->removeApp(keepPresent);
            switch (removal.outcome) {
            case UninstallOutcome::cancelled:
                return int(cancelled);
            case UninstallOutcome::failed:
                return int(failed);
            case UninstallOutcome::partlyRemoved:
                *left = removal.left;
                return int(partlyRemoved);
            case UninstallOutcome::removed:
                break;
            }
            return daemon.purgeForUninstall() ? int(removed) : int(purgeRefused);
        },
        this,
        [this, left](int step) {
            const auto restoreKeeper = [this] {
                if (keeperSwitchedOff_) {
                    services_.setKeeper(true);
                }
            };
            switch (step) {
            case refused:
                restoreKeeper();
                setProgress(text("Refused: a Firm or Locked session is running."));
                finish(false);
                return;
            case cancelled:
                restoreKeeper();
                setProgress(std::nullopt);
                finish(false);
                return;
            case failed:
                restoreKeeper();
                setProgress(text("Could not remove Halven Moor. Nothing was changed."));
                finish(false);
                return;
            case partlyRemoved:
                // The data stays with what is left, so that a second try can finish.
                restoreKeeper();
                setProgress(text("Halven Moor was only partly removed. Some of its files are still in %@.",
                                 {QString::fromStdString(*left)}));
                finish(false);
                return;
            case purgeRefused:
                platform_->bootOutAgents();
                setProgress(text("Refused: a Firm or Locked session is running."));
                finish(false);
                return;
            default:
                break;
            }
            // 8-13. The agents, the keychain item, the data and the
            // settings, then quitting.
            if (keepPresent_ && !services_.background) {
                platform_->stopKeepAgent();
            }
            platform_->removeUserData([this] {
                platform_->bootOutAgents();
                platform_->quit();
                finish(true);
            });
        });
}

void Uninstaller::finish(bool removedAll) {
    running_ = false;
    if (auto done = std::move(done_)) {
        done_ = {};
        done(removedAll);
    }
}

} // namespace halvenmoor
