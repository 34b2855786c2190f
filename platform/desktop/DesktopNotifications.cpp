#include "platform/desktop/DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QStringList>
#include <QVariantMap>

namespace halvenmoor {

DesktopNotifications::DesktopNotifications(QDBusConnection connection, QObject* parent)
    : QObject(parent), connection_(std::move(connection)) {}

bool DesktopNotifications::bodyIsMarkup() {
    if (!bodyIsMarkup_) {
        auto call =
            QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                           QLatin1String(interface), QStringLiteral("GetCapabilities"));
        const QDBusReply<QStringList> reply = connection_.call(call, QDBus::Block, 1000);
        bodyIsMarkup_ = reply.isValid() && reply.value().contains(QStringLiteral("body-markup"));
    }
    return *bodyIsMarkup_;
}

void DesktopNotifications::post(const QString& identifier, const QString& title, const QString& body) {
    if (!connection_.isConnected()) {
        return;
    }
    // Names and sites come from the user and the web: never let the server
    // read them as markup.
    const QString shownBody = bodyIsMarkup() ? body.toHtmlEscaped() : body;
    auto call = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                               QLatin1String(interface), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("com.halvenmoor.app"));
    call << QStringLiteral("Halven Moor") << shown_.value(identifier, 0u) << QString() << title << shownBody
         << QStringList() << hints << -1;
    withdrawn_.remove(identifier);
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier](QDBusPendingCallWatcher* done) {
                const QDBusPendingReply<uint> reply = *done;
                if (reply.isValid()) {
                    shown_.insert(identifier, reply.value());
                    // Withdrawn before the server said which it was.
                    if (withdrawn_.remove(identifier)) {
                        withdraw(identifier);
                    }
                }
                done->deleteLater();
            });
}

void DesktopNotifications::withdraw(const QString& identifier) {
    if (!connection_.isConnected()) {
        return;
    }
    const uint id = shown_.take(identifier);
    if (id == 0) {
        withdrawn_.insert(identifier);
        return;
    }
    auto call = QDBusMessage::createMethodCall(QLatin1String(service), QLatin1String(path),
                                               QLatin1String(interface), QStringLiteral("CloseNotification"));
    call << id;
    connection_.asyncCall(call);
}

} // namespace halvenmoor
