/*
 * Reads and writes the overlay's keys in QSettings. A default is filled in at read time and never
 * stored, and a write signals changed only when it alters what is stored.
 */
#include "Halvenmoor/notch/NotchSettings.h"

#include <QSettings>

namespace halvenmoor {

NotchSettings::NotchSettings(QSettings& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}

std::optional<bool> NotchSettings::registeredDefault(const QString& key) {
    if (key == QLatin1String(enabledKey) || key == QLatin1String(pulsesKey) ||
        key == QLatin1String(idleQuickStartKey)) {
        return true;
    }
    if (key == QLatin1String(onAnyDisplayKey)) {
        return false;
    }
    return std::nullopt;
}

QVariant NotchSettings::value(const char* key) const {
    const QString name = QLatin1String(key);
    if (defaults_.contains(name)) {
        return defaults_.value(name);
    }
    const auto registered = registeredDefault(name);
    // An unset key without a default gives an invalid value, which flag turns into false.
    return registered ? QVariant(*registered) : QVariant();
}

void NotchSettings::setValue(const char* key, const QVariant& value) {
    const QString name = QLatin1String(key);
    // Compared as texts: a value read back from the file is one.
    const bool differs = !defaults_.contains(name) || defaults_.value(name).toString() != value.toString();
    // The comparison has to come before this write, after which both sides would match. An unset
    // key counts as different even when the new value equals its default.
    defaults_.setValue(name, value);
    if (differs) {
        emit changed();
    }
}

bool NotchSettings::flag(const char* key) const {
    return value(key).toBool();
}

} // namespace halvenmoor
