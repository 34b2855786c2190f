#include "Halvenmoor/settings/Updater.h"

#include "platform/update/UpdateArchive.h"

namespace halvenmoor {

Updater::Updater(Settings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), keyValid_(isValidUpdateKey(settings_.publicKey)) {
    // Without a valid key nothing is ever fetched or offered.
    started_ = keyValid_;
}

QString Updater::displayVersion() const {
    return settings_.version ? QString::fromStdString(*settings_.version) : QStringLiteral("—");
}

std::optional<QString> Updater::offeredVersion() const {
    if (!available_ || available_ == dismissed_) {
        return std::nullopt;
    }
    return available_;
}

void Updater::setAvailable(std::optional<QString> version) {
    if (!started_ || version == available_) {
        return;
    }
    available_ = std::move(version);
    emit offeredVersionChanged();
}

void Updater::dismiss() {
    if (dismissed_ != available_) {
        dismissed_ = available_;
        emit offeredVersionChanged();
    }
}

} // namespace halvenmoor
