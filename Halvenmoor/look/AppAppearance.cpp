#include "Halvenmoor/look/AppAppearance.h"

#include "platform/desktop/UserDefaults.h"

namespace halvenmoor {

namespace {
const QString appearanceKey = QStringLiteral("appAppearance");
}

QString AppAppearance::rawValue(Choice choice) {
    return choice == Choice::light ? QStringLiteral("light") : QStringLiteral("dark");
}

std::optional<AppAppearance::Choice> AppAppearance::choiceFromRaw(const QString& raw) {
    if (raw == QLatin1String("dark")) {
        return Choice::dark;
    }
    if (raw == QLatin1String("light")) {
        return Choice::light;
    }
    return std::nullopt;
}

AppAppearance& AppAppearance::shared() {
    static AppAppearance* instance = new AppAppearance(userDefaults());
    return *instance;
}

AppAppearance::AppAppearance(QSettings& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults),
      current_(defaults.value(appearanceKey).toString() == QLatin1String("light") ? Choice::light
                                                                                  : Choice::dark) {}

void AppAppearance::setCurrent(Choice choice) {
    const bool changed = choice != current_;
    current_ = choice;
    if (changed) {
        emit currentChanged(choice);
    }
    defaults_.setValue(appearanceKey, rawValue(choice));
}

} // namespace halvenmoor
