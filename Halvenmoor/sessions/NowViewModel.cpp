#include "Halvenmoor/sessions/NowViewModel.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

#include "Halvenmoor/sessions/SessionErrorMessage.h"
#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

namespace {

// A strict decimal integer: one optional sign, then ASCII digits only, within 64 bits.
std::optional<std::int64_t> strictInteger(const QString& text) {
    qsizetype index = 0;
    bool negative = false;
    if (index < text.size() && (text[index] == u'+' || text[index] == u'-')) {
        negative = text[index] == u'-';
        ++index;
    }
    if (index == text.size()) {
        return std::nullopt;
    }
    // Accumulated as a negative number, which reaches the 64-bit minimum too.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (; index < text.size(); ++index) {
        const char16_t c = text[index].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        const int digit = c - u'0';
        if (value < (lowest + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == lowest) {
            return std::nullopt;
        }
        value = -value;
    }
    return value;
}

} // namespace

NowViewModel::NowViewModel(SessionServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

void NowViewModel::setSelectedBlockID(const std::optional<Uuid>& id) {
    if (selectedBlockID_ != id) {
        selectedBlockID_ = id;
        emit changed();
    }
}

void NowViewModel::setDuration(double seconds) {
    const bool differs = duration_ != seconds; // NaN always differs
    duration_ = seconds;
    if (differs) {
        emit changed();
    }
}

void NowViewModel::setTier(Tier tier) {
    if (tier_ != tier) {
        tier_ = tier;
        emit changed();
    }
}

std::optional<QString> NowViewModel::error() const {
    return error_ ? std::optional(error_->text()) : std::nullopt;
}

void NowViewModel::setError(const std::optional<LocalizedText>& error) {
    if (error_ != error) {
        error_ = error;
        emit changed();
    }
}

void NowViewModel::setChallenge(const std::optional<EndChallenge>& challenge) {
    if (challenge_ != challenge) {
        challenge_ = challenge;
        emit changed();
    }
}

void NowViewModel::setTyped(const QString& typed) {
    if (typed_ != typed) {
        typed_ = typed;
        emit changed();
    }
}

void NowViewModel::setBusy(bool busy) {
    if (isBusy_ != busy) {
        isBusy_ = busy;
        emit changed();
    }
}

void NowViewModel::setGuardAvailable(bool available) {
    if (guardAvailable_ != available) {
        guardAvailable_ = available;
        emit changed();
    }
    if (!available) {
        setTier(tier_ == Tier::locked ? Tier::firm : tier_);
    }
}

void NowViewModel::setShowLockedSheet(bool show) {
    if (showLockedSheet_ != show) {
        showLockedSheet_ = show;
        emit changed();
    }
}

void NowViewModel::setRetypedMinutes(const QString& minutes) {
    if (retypedMinutes_ != minutes) {
        retypedMinutes_ = minutes;
        emit changed();
    }
}

void NowViewModel::refreshMonitor(std::function<void()> then) {
    if (!services_.refresh) {
        if (then) {
            then();
        }
        return;
    }
    services_.refresh(
        this, then ? std::move(then) : [] {});
}

void NowViewModel::requestStart() {
    if (tier_ == Tier::locked) {
        setRetypedMinutes(QString());
        setShowLockedSheet(true);
        return;
    }
    start();
}

void NowViewModel::start() {
    const std::optional<Block> block =
        selectedBlockID_ && services_.block ? services_.block(*selectedBlockID_) : std::nullopt;
    if (!block) {
        setError(LocalizedText::lookedUp(QStringLiteral("Choose a block.")));
        return;
    }
    if (block->isEmpty()) {
        setError(LocalizedText::lookedUp(
            QStringLiteral("That block is empty. Add a website or app to it first.")));
        return;
    }
    setBusy(true);
    // Built now: what is chosen while the daemon works belongs to the next request.
    const StartSessionRequest request{*block, tier_, duration_};
    services_.startSession(request, this, [this](std::exception_ptr failure) {
        if (!failure) {
            setError(std::nullopt);
            refreshMonitor([this] { setBusy(false); });
            return;
        }
        setError(startSessionError(failure));
        setBusy(false);
    });
}

void NowViewModel::requestEnd() {
    services_.requestEnd(this, [this](std::optional<EndChallenge> answer, std::exception_ptr failure) {
        if (failure || !answer) {
            setError(LocalizedText([failure] {
                return sessionErrorMessage(failure, localized(QStringLiteral("Could not end the session.")));
            }));
            return;
        }
        setChallenge(answer);
        setTyped(QString());
        refreshMonitor();
    });
}

void NowViewModel::cancelPendingEnd() {
    services_.cancelPendingEnd(this, [this] {
        setChallenge(std::nullopt);
        setTyped(QString());
        refreshMonitor();
    });
}

void NowViewModel::submitTyped() {
    services_.submitEndChallenge(typed_.toStdString(), this, [this](bool ended) {
        if (ended) {
            setChallenge(std::nullopt);
            setTyped(QString());
            refreshMonitor();
            return;
        }
        setTyped(QString());
    });
}

bool NowViewModel::retypedMinutesMatch() const {
    const auto typed = strictInteger(retypedMinutes_);
    if (!typed) {
        return false;
    }
    const double minutes = std::trunc(duration_ / 60);
    return std::isfinite(minutes) && static_cast<double>(*typed) == minutes;
}

} // namespace halvenmoor
