#include "Halvenmoor/text/AppLanguage.h"

#include <mutex>

#include <QGuiApplication>

#include "HalvenmoorCore/support/EnumNames.h"
#include "platform/desktop/UserDefaults.h"

namespace halvenmoor {

namespace {

const QString languageKey = QStringLiteral("appLanguage");
const QString preferredKey = QStringLiteral("AppleLanguages");

constexpr EnumNames<AppLanguage::Choice, 2> choiceNames{"AppLanguage", {"en", "ar"}};

std::optional<QString> storedLanguage(QSettings& defaults) {
    const QVariant value = defaults.value(languageKey);
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    return value.toString();
}

// The system's preferred languages are asked once per process.
const QStringList& preferredLanguages() {
    static const QStringList languages = QLocale::system().uiLanguages();
    return languages;
}

// The process-wide snapshot: readable from any thread, made once from the
// defaults on first use, written by the setter of `current`.
struct Snapshot {
    std::mutex mutex;
    AppLanguage::Choice choice = AppLanguage::Choice::english;
};

Snapshot& snapshotStore() {
    static Snapshot* snapshot = [] {
        auto* made = new Snapshot;
        // A settings object of its own, so that a first use off the main
        // thread doesn't touch the main thread's one; made, as that one is,
        // once the file was looked at.
        settleUserDefaultsFile();
        QSettings defaults(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Halvenmoor"),
                           QStringLiteral("Halvenmoor"));
        made->choice = AppLanguage::initialChoice(storedLanguage(defaults), preferredLanguages());
        return made;
    }();
    return *snapshot;
}

void writeSnapshot(AppLanguage::Choice choice) {
    Snapshot& snapshot = snapshotStore();
    const std::lock_guard lock(snapshot.mutex);
    snapshot.choice = choice;
}

} // namespace

QString AppLanguage::rawValue(Choice choice) {
    return QString::fromUtf8(choiceNames.rawText(choice));
}

std::optional<AppLanguage::Choice> AppLanguage::choiceFromRaw(const QString& raw) {
    return choiceNames.parseRaw(raw.toStdString());
}

AppLanguage::Choice AppLanguage::initialChoice(const std::optional<QString>& stored,
                                               const QStringList& preferred) {
    if (stored) {
        if (const auto choice = choiceFromRaw(*stored)) {
            return *choice;
        }
    }
    if (!preferred.isEmpty() && preferred.front().startsWith(QLatin1String("ar"))) {
        return Choice::arabic;
    }
    return Choice::english;
}

AppLanguage::Choice AppLanguage::snapshot() {
    Snapshot& snapshot = snapshotStore();
    const std::lock_guard lock(snapshot.mutex);
    return snapshot.choice;
}

AppLanguage& AppLanguage::shared() {
    static AppLanguage* instance = new AppLanguage(userDefaults(), snapshot());
    return *instance;
}

AppLanguage::AppLanguage(QSettings& defaults, Choice initial, QObject* parent)
    : QObject(parent), defaults_(defaults), current_(initial),
      isChosen_(storedLanguage(defaults).has_value()) {}

void AppLanguage::setCurrent(Choice choice) {
    writeSnapshot(choice);
    const bool changed = choice != current_;
    current_ = choice;
    if (changed) {
        emit currentChanged(choice);
    }
    defaults_.setValue(languageKey, rawValue(choice));
    defaults_.setValue(preferredKey, QStringList{rawValue(choice)});
    if (!isChosen_) {
        isChosen_ = true;
        emit isChosenChanged(true);
    }
}

std::string icuLocaleName(AppLanguage::Choice choice) {
    std::string name = AppLanguage::rawValue(choice).toStdString();
    const QLocale system = QLocale::system();
    if (system.territory() != QLocale::AnyTerritory && system.language() != QLocale::C) {
        name += '_';
        name += QLocale::territoryToCode(system.territory()).toStdString();
    }
    name += "@numbers=latn";
    return name;
}

QLocale widgetLocale(AppLanguage::Choice choice) {
    if (choice == AppLanguage::Choice::arabic) {
        // Tunisian Arabic writes Latin digits and keeps the 12-hour clock.
        return QLocale(QLocale::Arabic, QLocale::Tunisia);
    }
    const QLocale system = QLocale::system();
    const QLocale::Territory territory =
        system.language() == QLocale::C ? QLocale::UnitedStates : system.territory();
    return QLocale(QLocale::English, territory);
}

void applyLayoutDirection(AppLanguage::Choice choice) {
    QGuiApplication::setLayoutDirection(choice == AppLanguage::Choice::arabic ? Qt::RightToLeft
                                                                              : Qt::LeftToRight);
}

} // namespace halvenmoor
