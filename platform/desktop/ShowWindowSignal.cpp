#include "platform/desktop/ShowWindowSignal.h"

#include <QDBusMessage>

namespace halvenmoor {

bool ShowWindowSignal::post(QDBusConnection connection) {
    if (!connection.isConnected()) {
        return false;
    }
    return connection.send(
        QDBusMessage::createSignal(QLatin1String(path), QLatin1String(interface), QLatin1String(member)));
}

void ShowWindowSignal::flush(QDBusConnection connection) {
    if (!connection.isConnected()) {
        return;
    }
    // The bus handles one connection's messages in order: once it answers
    // this ping, the signals sent before it have gone out.
    const auto ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    connection.call(ping, QDBus::Block, 2000);
}

ShowWindowSignal::ShowWindowSignal(std::function<void()> onSignal, QDBusConnection connection,
                                   QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)), connection_(std::move(connection)) {
    if (connection_.isConnected()) {
        listening_ = connection_.connect(QString(), QLatin1String(path), QLatin1String(interface),
                                         QLatin1String(member), this, SLOT(arrived()));
    }
}

ShowWindowSignal::~ShowWindowSignal() {
    if (listening_) {
        connection_.disconnect(QString(), QLatin1String(path), QLatin1String(interface),
                               QLatin1String(member), this, SLOT(arrived()));
    }
}

void ShowWindowSignal::arrived() {
    if (onSignal_) {
        onSignal_();
    }
}

} // namespace halvenmoor
