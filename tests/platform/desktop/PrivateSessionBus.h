#pragma once

// A session bus of the test's own: a dbus-daemon started for the test and
// stopped with it, so that nothing reaches the desktop's bus.

#include <QDBusConnection>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace halvenmoor::testing {

class PrivateSessionBus {
  public:
    PrivateSessionBus() {
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        daemon_.setProcessChannelMode(QProcess::SeparateChannels);
        daemon_.start();
        if (!daemon_.waitForStarted(5000)) {
            ADD_FAILURE() << "dbus-daemon could not be started: " << daemon_.errorString().toStdString();
            return;
        }
        while (address_.isEmpty() && daemon_.state() == QProcess::Running) {
            if (!daemon_.canReadLine() && !daemon_.waitForReadyRead(5000)) {
                break;
            }
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        }
        if (address_.isEmpty()) {
            ADD_FAILURE() << "dbus-daemon gave no address.";
        }
    }
    ~PrivateSessionBus() {
        for (const QString& name : names_) {
            QDBusConnection::disconnectFromBus(name);
        }
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const QString& address() const { return address_; }

    // A connection of its own to this bus, closed with the bus.
    QDBusConnection connect(const QString& name) {
        const QString unique = name + QLatin1Char('-') + QString::number(reinterpret_cast<quintptr>(this));
        names_.append(unique);
        return QDBusConnection::connectToBus(address_, unique);
    }

  private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

} // namespace halvenmoor::testing
