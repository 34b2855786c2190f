#include "Halvenmoor/settings/Uninstaller.h"

#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/model/LockQuestions.h"
#include "daemon/Daemon.h"
#include "daemon/SerialQueue.h"

namespace halvenmoor {

Uninstaller::Uninstaller(UninstallServices services, std::shared_ptr<UninstallPlatform> platform,
                         QObject* parent)
    : QObject(parent), services_(std::move(services)), platform_(std::move(platform)) {}

Uninstaller::~Uninstaller() = default;

std::optional<QString> Uninstaller::progress() const {
    return progress_ ? std::optional(progress_->text()) : std::nullopt;
}

void Uninstaller::setProgress(std::optional<LocalizedText> progress) {
    if (progress != progress_) {
        progress_ = std::move(progress);
        emit progressChanged();
    }
}

bool Uninstaller::lockedNow() const {
    return services_.locks != nullptr && services_.locks->isBlockOrSettingsLocked();
}

void Uninstaller::refuseWhileLocked() {
    setProgress(LocalizedText::lookedUp(QStringLiteral("Unavailable while a block or session is locked")));
    finish(false);
}

void Uninstaller::uninstall(std::function<void(bool)> done) {
    if (running_) {
        return;
    }
    done_ = std::move(done);
    // 1. Anything locked: refused before anything is touched.
    if (lockedNow()) {
        refuseWhileLocked();
        return;
    }
    running_ = true;
    // 2-3. The daemon's own state decides, not the monitor's copy.
    setProgress(LocalizedText::lookedUp(QStringLiteral("Checking session…")));
    services_.onDaemon([](Daemon& daemon) { return daemon.canUninstall() ? int(removed) : int(refused); },
                       this,
                       [this](int allowed) {
                           if (allowed != removed) {
                               setProgress(LocalizedText::lookedUp(
                                   QStringLiteral("Refused: a Firm or Locked session is running.")));
                               finish(false);
                               return;
                           }
                           removeApp();
                       });
}

void Uninstaller::removeApp() {
    // The first look was before the daemon's answer: a lock may have begun
    // while it was asked.
    if (lockedNow()) {
        refuseWhileLocked();
        return;
    }
    // 4-5. One reading of the keep agent; the login agent off unless this is
    // the background agent itself.
    setProgress(LocalizedText::lookedUp(QStringLiteral("Removing Halven Moor…")));
    keepPresent_ = platform_->keepAgentPresent();
    keeperSwitchedOff_ = false;
    if (!keepPresent_ && !services_.background && services_.keeperOn && services_.keeperOn()) {
        keeperSwitchedOff_ = services_.setKeeper(false);
    }
    if (!removal_) {
        removal_ = std::make_unique<SerialQueue>("uninstall");
    }
    // Off the daemon's queue: the password prompt may stay open for minutes.
    removal_->post([this, platform = platform_, keepPresent = keepPresent_] {
        const UninstallRemoval removal = platform->removeApp(keepPresent);
        // `this` lives until the queue has ended this job; an answer that
        // arrives after it went is dropped with its posted event.
        QMetaObject::invokeMethod(
            this, [this, removal] { removalEnded(removal); }, Qt::QueuedConnection);
    });
}

void Uninstaller::restoreKeeper() {
    if (keeperSwitchedOff_) {
        keeperSwitchedOff_ = false;
        services_.setKeeper(true);
    }
}

void Uninstaller::removalEnded(const UninstallRemoval& removal) {
    switch (removal.outcome) {
    case UninstallOutcome::cancelled:
        restoreKeeper();
        setProgress(std::nullopt);
        finish(false);
        return;
    case UninstallOutcome::failed:
        restoreKeeper();
        setProgress(
            LocalizedText::lookedUp(QStringLiteral("Could not remove Halven Moor. Nothing was changed.")));
        finish(false);
        return;
    case UninstallOutcome::partlyRemoved:
        // The data stays with what is left, so that a second try can finish.
        restoreKeeper();
        setProgress(LocalizedText::lookedUp(
            QStringLiteral("Halven Moor was only partly removed. Some of its files are still in %@."),
            {QString::fromStdString(removal.left)}));
        finish(false);
        return;
    case UninstallOutcome::removed:
        break;
    }
    // A lock set while the prompt was open keeps the data it guards; the
    // app itself is gone, so its agents stop as after a refusal.
    if (lockedNow()) {
        platform_->bootOutAgents();
        refuseWhileLocked();
        return;
    }
    // 7. The daemon looks again right before it purges, in one operation:
    // a schedule may have started a session while the prompt was open.
    services_.onDaemon(
        [](Daemon& daemon) { return daemon.purgeForUninstall() ? int(removed) : int(purgeRefused); }, this,
        [this](int step) { purged(step); });
}

void Uninstaller::purged(int step) {
    if (step != removed) {
        platform_->bootOutAgents();
        setProgress(LocalizedText::lookedUp(QStringLiteral("Refused: a Firm or Locked session is running.")));
        finish(false);
        return;
    }
    // 8-13. The agents, the keychain item, the data and the settings, then
    // quitting.
    if (keepPresent_ && !services_.background) {
        platform_->stopKeepAgent();
    }
    platform_->removeUserData([this] {
        platform_->bootOutAgents();
        platform_->quit();
        finish(true);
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
