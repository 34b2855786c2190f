#pragma once

#include <QString>

namespace halvenmoor {

// Where user notifications go: shown at once, a later one with the same
// identifier replacing the earlier. Nothing is reported back; a desktop that
// shows no notifications drops them.
class NotificationCenter {
  public:
    virtual ~NotificationCenter() = default;
    virtual void post(const QString& identifier, const QString& title, const QString& body) = 0;
    // Takes away the notification shown for the identifier, if one is.
    virtual void withdraw(const QString& identifier) = 0;
};

} // namespace halvenmoor
