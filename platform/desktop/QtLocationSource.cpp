#include "platform/desktop/QtLocationSource.h"

#include <limits>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QGeoPositionInfoSource>

namespace halvenmoor {

std::unique_ptr<LocationSource> LocationSource::system() {
    return std::make_unique<QtLocationSource>();
}

QtLocationSource::QtLocationSource(QObject* parent) : QObject(parent) {
    source_ = QGeoPositionInfoSource::createDefaultSource(this);
    if (source_ == nullptr) {
        authorization_ = denied;
        return;
    }
    source_->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    connect(source_, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
        setAuthorization(authorized);
        if (!onFix || !info.isValid()) {
            return;
        }
        LocationFix fix;
        fix.latitude = info.coordinate().latitude();
        fix.longitude = info.coordinate().longitude();
        fix.accuracy = info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
                           ? info.attribute(QGeoPositionInfo::HorizontalAccuracy)
                           : std::numeric_limits<double>::quiet_NaN();
        fix.timestamp = Date::fromUnix(static_cast<double>(info.timestamp().toMSecsSinceEpoch()) / 1000.0);
        onFix(fix);
    });
    connect(source_, &QGeoPositionInfoSource::errorOccurred, this,
            [this](QGeoPositionInfoSource::Error error) {
                if (error == QGeoPositionInfoSource::AccessError) {
                    available_.reset(); // the service may have gone since it was asked
                    if (serviceAvailable()) {
                        setAuthorization(denied);
                    }
                }
                // Other failures: the next request asks again.
            });
}

QtLocationSource::~QtLocationSource() = default;

void QtLocationSource::requestFix() {
    if (source_ != nullptr) {
        source_->requestUpdate();
    }
}

void QtLocationSource::requestAuthorization() {
    // Asking for a fix is what makes the desktop ask the user.
    requestFix();
}

bool QtLocationSource::serviceAvailable() const {
    if (source_ == nullptr) {
        return false;
    }
    if (source_->sourceName() != QLatin1String("geoclue2")) {
        return true;
    }
    if (!available_) {
        const QString geoclue = QStringLiteral("org.freedesktop.GeoClue2");
        const QDBusConnection bus = QDBusConnection::systemBus();
        QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
        available_ = false;
        if (names != nullptr) {
            const QDBusReply<bool> running = names->isServiceRegistered(geoclue);
            const QDBusReply<QStringList> startable = names->activatableServiceNames();
            available_ = (running.isValid() && running.value()) ||
                         (startable.isValid() && startable.value().contains(geoclue));
        }
    }
    return *available_;
}

std::string QtLocationSource::servicePackage() const {
    // Without Qt's plugins there is no source to ask GeoClue with.
    return source_ == nullptr ? "libqt6positioning6-plugins" : LocationSource::servicePackage();
}

void QtLocationSource::setAuthorization(int value) {
    if (authorization_ == value) {
        return;
    }
    authorization_ = value;
    if (onAuthorizationChanged) {
        onAuthorizationChanged();
    }
}

} // namespace halvenmoor
