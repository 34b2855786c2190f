#include "Halvenmoor/locks/UnlockSheetModel.h"

#include <algorithm>
#include <cmath>

#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

UnlockSheetModel::UnlockSheetModel(UnlockSheetServices services, Block block, UnlockPurpose purpose,
                                   std::function<void()> onUnlock, QString code)
    : services_(std::move(services)), block_(std::move(block)), purpose_(purpose),
      onUnlock_(std::move(onUnlock)), code_(std::move(code)) {}

Date UnlockSheetModel::now() const {
    return services_.locks != nullptr ? services_.locks->lockTime() : Date::now();
}

QString UnlockSheetModel::backOffID() const {
    // The settings lock's block gets a new identifier each time it is made.
    return purpose_ == UnlockPurpose::block ? QString::fromStdString(block_.id.text())
                                            : QStringLiteral("settings");
}

UnlockSheetModel::Typing UnlockSheetModel::typedChanged(const QString& typed) {
    // Canonically equivalent spellings of a letter count as the same.
    const std::string code = normalizedNFC(code_.toStdString());
    const std::string text = normalizedNFC(typed.toStdString());
    if (!code.starts_with(text)) {
        return Typing::wrongKey;
    }
    if (!code.empty() && text == code) {
        finish();
        return Typing::finished;
    }
    return Typing::kept;
}

void UnlockSheetModel::loadWait() {
    waitUntil_ = services_.backOff != nullptr ? services_.backOff->waitUntil(backOffID()) : std::nullopt;
}

std::int64_t UnlockSheetModel::secondsToWait() const {
    if (!waitUntil_) {
        return 0;
    }
    const double seconds = std::ceil(*waitUntil_ - now());
    if (!(seconds >= 1)) {
        return 0;
    }
    // A wait stored before the clock was set back (or on another boot's time
    // line) would read longer than any wait given: it never does.
    return static_cast<std::int64_t>(std::min(seconds, static_cast<double>(PasswordBackOff::longestWait)));
}

UnlockSheetModel::Submit UnlockSheetModel::submitPassword(const QString& password) {
    if (secondsToWait() != 0 || password.isEmpty()) {
        return Submit::ignored;
    }
    if (block_.lock.accepts(password.toStdString())) {
        if (services_.backOff != nullptr) {
            services_.backOff->clear(backOffID());
        }
        finish();
        return Submit::finished;
    }
    wrong_ = true;
    waitUntil_ =
        services_.backOff != nullptr ? services_.backOff->recordFailure(backOffID(), now()) : std::nullopt;
    return Submit::wrong;
}

void UnlockSheetModel::finish() {
    if (onUnlock_) {
        onUnlock_();
        return;
    }
    if (services_.locks != nullptr && services_.locks->isSettingsCoverEngaged()) {
        // The block stays on, held by the settings lock.
        return;
    }
    std::optional<Block> stored = services_.storedBlock ? services_.storedBlock(block_.id) : std::nullopt;
    if (!stored) {
        return;
    }
    // A lock changed while the sheet was open was not the one met.
    if (stored->lock != block_.lock) {
        return;
    }
    stored->isEnabled = false;
    if (services_.save) {
        services_.save(*stored, true, false);
    }
}

} // namespace halvenmoor
