#pragma once

#include <functional>
#include <optional>

#include <QObject>

#include "HalvenmoorCore/model/BlockedEvent.h"
#include "HalvenmoorCore/model/Session.h"

namespace halvenmoor {

// The browser enforcement service. Lives on the main thread.
class BrowserBlocker : public QObject {
    Q_OBJECT
  public:
    explicit BrowserBlocker(QObject* parent = nullptr) : QObject(parent) {}

    // Told of each blocked page the blocker reports, on the main thread;
    // nothing happens while it is unset.
    std::function<void(const BlockedEvent&)> onBlocked;

    // The session the blocker enforces, or none.
    const std::optional<Session>& session() const { return session_; }

    // Stores the session; when it differs from the one stored before (two
    // absent sessions are equal), the blocker works out its web policy anew.
    void setSession(std::optional<Session> session);

  signals:
    // The stored session changed, so the web policy must be worked out anew.
    void sessionChanged();

  private:
    std::optional<Session> session_;
};

} // namespace halvenmoor
