#include "platform/desktop/UserDefaults.h"

namespace halvenmoor {

QSettings& userDefaults() {
    static QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Halvenmoor"),
                              QStringLiteral("Halvenmoor"));
    return settings;
}

} // namespace halvenmoor
