#pragma once

#include <cstdint>
#include <optional>

#include <QSettings>
#include <QString>

#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// The growing wait after wrong passwords, one count per lock, kept in the
// user defaults so that neither closing the sheet nor restarting the app
// skips it: "passwordFails." + id (the consecutive wrong passwords) and
// "passwordWaitUntil." + id (seconds since 2001, no attempt before then).
// The id is a block's identifier, or "settings" for the settings lock.
class PasswordBackOff {
  public:
    // The longest wait; no wait is ever longer, whatever the clock did.
    static constexpr std::int64_t longestWait = 600;

    explicit PasswordBackOff(QSettings& defaults) : defaults_(defaults) {}

    // The wait after the n-th wrong password in a row: none for the first
    // two, 30 s for the third, doubling to at most 600 s from the eighth on.
    static std::int64_t waitAfter(std::int64_t failures);

    // Counts one more wrong password; the moment before which no attempt is
    // taken, when there is a wait.
    std::optional<Date> recordFailure(const QString& id, Date now);
    // A correct password: the count starts again.
    void clear(const QString& id);
    std::optional<Date> waitUntil(const QString& id) const;
    std::int64_t failures(const QString& id) const;

  private:
    QSettings& defaults_;
};

} // namespace halvenmoor
