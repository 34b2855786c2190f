#include "Halvenmoor/settings/Updater.h"

#include <QApplication>
#include <QWidget>

#include "Halvenmoor/settings/UpdateWindow.h"
#include "platform/update/UpdateArchive.h"

namespace halvenmoor {

Updater::Updater(Settings settings, std::unique_ptr<UpdateUserDriver> driver, UpdateController::Hooks hooks,
                 QObject* parent)
    : QObject(parent), settings_(std::move(settings)), keyValid_(isValidUpdateKey(settings_.publicKey)),
      driver_(driver ? std::move(driver) : std::make_unique<UpdateWindow>(displayVersion())) {
    UpdateController::Settings framework;
    framework.feed = settings_.feed;
    framework.publicKey = settings_.publicKey;
    framework.currentVersion = settings_.version.value_or("");
    framework.root = settings_.root;
    framework.loopbackAllowed = settings_.loopbackAllowed;
    framework.firstCheck = settings_.firstCheck;
    controller_ = std::make_unique<UpdateController>(framework, *driver_, *this, std::move(hooks));
    connect(controller_.get(), &UpdateController::canCheckForUpdatesChanged, this, &Updater::canCheckChanged);
    // Without a valid key nothing is ever fetched or offered.
    if (keyValid_) {
        controller_->setAutomaticallyChecksForUpdates(true);
        controller_->setAutomaticallyDownloadsUpdates(true);
        controller_->startUpdater();
    }
}

Updater::~Updater() {
    // The controller holds on to the driver.
    controller_.reset();
}

QString Updater::displayVersion() const {
    return settings_.version ? QString::fromStdString(*settings_.version) : QStringLiteral("—");
}

bool Updater::canCheck() const {
    return keyValid_ && controller_->canCheckForUpdates();
}

void Updater::checkForUpdates() {
    if (keyValid_) {
        controller_->checkForUpdates();
    }
}

std::optional<QString> Updater::offeredVersion() const {
    if (!available_ || available_ == dismissed_) {
        return std::nullopt;
    }
    return available_;
}

void Updater::setAvailable(std::optional<QString> version) {
    if (version == available_) {
        return;
    }
    const auto offered = offeredVersion();
    available_ = std::move(version);
    if (offeredVersion() != offered) {
        emit offeredVersionChanged();
    }
}

void Updater::dismiss() {
    if (dismissed_ == available_) {
        return;
    }
    const auto offered = offeredVersion();
    dismissed_ = available_;
    if (offeredVersion() != offered) {
        emit offeredVersionChanged();
    }
}

bool Updater::anyMainWindowVisible() {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() == Qt::Window) {
            return true;
        }
    }
    return false;
}

bool Updater::shouldHandleShowingScheduledUpdate(const UpdateItem&, bool) {
    return !hasVisibleMainWindow();
}

void Updater::willHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& update,
                                      const UpdateCheckState& state) {
    if (!handleShowingUpdate && !state.userInitiated) {
        setAvailable(QString::fromStdString(update.shortVersion));
    }
}

void Updater::didReceiveUserAttention(const UpdateItem&) {
    setAvailable(std::nullopt);
}

void Updater::willFinishUpdateSession() {
    setAvailable(std::nullopt);
}

} // namespace halvenmoor
