#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QString>

#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/support/Uuid.h"
#include "platform/browser/BrowserClosing.h"

namespace halvenmoor {

class NotificationCenter;

// Turns what happens during enforcement into user notifications: a warning
// when a session blocks no websites, one notice per item blocked in a
// session, the lock guard's closings and the countdown before an unreadable
// browser is closed. Remembers only enough to not repeat itself within one
// session. Main thread only.
class Notifier {
  public:
    explicit Notifier(NotificationCenter& center) : center_(center) {}

    // Every published daemon state. `exposed`: websites go unblocked right
    // now because no connected browser enforces them.
    void update(const DaemonState& state, bool exposed);

    // A notification whose texts the caller has looked up already.
    void post(const QString& title, const QString& body, const QString& identifier);

    // The lock guard closed something; `name` is its looked-up name.
    void guardClosed(const QString& name);

    // An unreadable browser is about to be closed: how long it has left,
    // what keeps it from being read and which of its copies close.
    void closingWarning(const BrowserClosingCountdown& closing);
    // The browsers counted down now: the notice of one whose account changed
    // since it was announced (its extension connected meanwhile, say) is
    // replaced by one that gives the new account; the notice of one no
    // longer counted down is taken away.
    void closingChanged(const std::vector<BrowserClosingCountdown>& closing);

    const std::set<std::string>& notified() const { return notified_; }
    const std::optional<Uuid>& sessionID() const { return sessionID_; }
    const std::optional<Uuid>& warnedID() const { return warnedID_; }

  private:
    NotificationCenter& center_;
    std::set<std::string> notified_;
    std::optional<Uuid> sessionID_;
    std::optional<Uuid> warnedID_;
    // The account each browser's closing notice gives, by browser id.
    std::map<std::string, QString> closingShown_;
};

} // namespace halvenmoor
