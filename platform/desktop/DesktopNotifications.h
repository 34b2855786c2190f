#pragma once

#include <optional>

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>

#include "platform/desktop/NotificationCenter.h"

namespace halvenmoor {

// User notifications through the desktop's notification server
// (org.freedesktop.Notifications on the session bus). A post with an
// identifier already shown replaces that notification. Without a bus or a
// server, posts are dropped.
class DesktopNotifications : public QObject, public NotificationCenter {
    Q_OBJECT

  public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";
    static constexpr const char* interface = "org.freedesktop.Notifications";

    explicit DesktopNotifications(QDBusConnection connection = QDBusConnection::sessionBus(),
                                  QObject* parent = nullptr);

    void post(const QString& identifier, const QString& title, const QString& body) override;
    void withdraw(const QString& identifier) override;

    // The server's number of the notification shown for an identifier; 0
    // before the server has answered.
    uint shownID(const QString& identifier) const { return shown_.value(identifier, 0u); }

  private:
    // Whether the server reads the body as markup; asked once.
    bool bodyIsMarkup();

    QDBusConnection connection_;
    QHash<QString, uint> shown_; // identifier -> the server's notification id
    // Identifiers withdrawn while the server hadn't answered their post yet.
    QSet<QString> withdrawn_;
    std::optional<bool> bodyIsMarkup_;
};

} // namespace halvenmoor
