#include "Halvenmoor/locks/PasswordBackOff.h"

#include <cmath>
#include <limits>

namespace halvenmoor {

namespace {

QString failsKey(const QString& id) {
    return QStringLiteral("passwordFails.") + id;
}

QString waitKey(const QString& id) {
    return QStringLiteral("passwordWaitUntil.") + id;
}

constexpr std::int64_t firstWait = 30;
// 30 s doubled five times is past the longest wait: from the eighth failure
// on the wait is the longest, without computing a power that could overflow.
constexpr std::int64_t firstLongestFailure = 8;

} // namespace

std::int64_t PasswordBackOff::waitAfter(std::int64_t failures) {
    if (failures < 3) {
        return 0;
    }
    if (failures >= firstLongestFailure) {
        return longestWait;
    }
    return std::min(longestWait, firstWait << (failures - 3));
}

std::int64_t PasswordBackOff::failures(const QString& id) const {
    bool ok = false;
    const qlonglong stored = defaults_.value(failsKey(id)).toLongLong(&ok);
    return ok && stored > 0 ? stored : 0;
}

std::optional<Date> PasswordBackOff::recordFailure(const QString& id, Date now) {
    const std::int64_t before = failures(id);
    // The count saturates rather than wrapping round to no wait at all.
    const std::int64_t count = before == std::numeric_limits<std::int64_t>::max() ? before : before + 1;
    defaults_.setValue(failsKey(id), static_cast<qlonglong>(count));
    const std::int64_t wait = waitAfter(count);
    if (wait == 0) {
        return std::nullopt;
    }
    const Date until = now + static_cast<double>(wait);
    defaults_.setValue(waitKey(id), until.sinceReference);
    return until;
}

void PasswordBackOff::clear(const QString& id) {
    defaults_.remove(failsKey(id));
    defaults_.remove(waitKey(id));
}

std::optional<Date> PasswordBackOff::waitUntil(const QString& id) const {
    bool ok = false;
    const double stored = defaults_.value(waitKey(id)).toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    if (!std::isfinite(stored)) {
        return std::nullopt;
    }
    return Date{stored};
}

} // namespace halvenmoor
