#include "Halvenmoor/look/AppAppearance.h"

#include "HalvenmoorCore/support/EnumNames.h"
#include "platform/desktop/UserDefaults.h"

namespace halvenmoor {

namespace {

const QString appearanceKey = QStringLiteral("appAppearance");

constexpr EnumNames<AppAppearance::Choice, 2> choiceNames{"AppAppearance", {"dark", "light"}};

} // namespace

QString AppAppearance::rawValue(Choice choice) {
    return QString::fromUtf8(choiceNames.rawText(choice));
}

std::optional<AppAppearance::Choice> AppAppearance::choiceFromRaw(const QString& raw) {
    return choiceNames.parseRaw(raw.toStdString());
}

AppAppearance& AppAppearance::shared() {
    static AppAppearance* instance = new AppAppearance(userDefaults());
    return *instance;
}

AppAppearance::AppAppearance(QSettings& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults),
      current_(choiceFromRaw(defaults.value(appearanceKey).toString()).value_or(Choice::dark)) {}

void AppAppearance::setCurrent(Choice choice) {
    const bool changed = choice != current_;
    current_ = choice;
    if (changed) {
        emit currentChanged(choice);
    }
    defaults_.setValue(appearanceKey, rawValue(choice));
}

} // namespace halvenmoor
