#pragma once

#include <array>
#include <optional>
#include <string>

#include <QLocale>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>

namespace halvenmoor {

// The language of the app's texts, chosen inside the app and independent of
// the system language. The choice lives in the user defaults under
// "appLanguage" ("en" or "ar"); "AppleLanguages" is written beside it as the
// app's own preferred-language list.
class AppLanguage : public QObject {
    Q_OBJECT

  public:
    enum class Choice { english, arabic };
    static constexpr std::array<Choice, 2> allChoices{Choice::english, Choice::arabic};

    static QString rawValue(Choice choice);
    // Only exactly "en" or "ar".
    static std::optional<Choice> choiceFromRaw(const QString& raw);

    // The language a process starts with: the stored "appLanguage" when it is
    // "en" or "ar"; otherwise Arabic when the first preferred language begins
    // with "ar", else English (also for an empty list).
    static Choice initialChoice(const std::optional<QString>& stored, const QStringList& preferred);

    // The one instance, on the user defaults; `current` starts from the snapshot.
    static AppLanguage& shared();

    // The language as the process-wide snapshot holds it; any thread.
    static Choice snapshot();

    // An instance over other defaults (tests); starts from `initial`.
    AppLanguage(QSettings& defaults, Choice initial, QObject* parent = nullptr);

    Choice current() const { return current_; }
    bool isChosen() const { return isChosen_; }
    bool isArabic() const { return current_ == Choice::arabic; }

    // Writes the snapshot, the field (signalling only a change), both
    // defaults keys (always, also for the same value) and `isChosen`.
    void setCurrent(Choice choice);

  signals:
    void currentChanged(halvenmoor::AppLanguage::Choice choice);
    void isChosenChanged(bool chosen);

  private:
    QSettings& defaults_;
    Choice current_;
    bool isChosen_;
};

// The ICU locale for calendars, dates and lists in a language: the user's
// region kept, the language replaced, Latin digits ("ar_US@numbers=latn").
std::string icuLocaleName(AppLanguage::Choice choice);

// The Qt locale for widgets that format by themselves (the date field): an
// English locale of the user's region, or an Arabic locale that writes Latin
// digits, as Qt can't switch a locale's numbering system.
QLocale widgetLocale(AppLanguage::Choice choice);

// Sets the application's layout direction from a language: right to left for
// Arabic. Called once at start and on every change of language.
void applyLayoutDirection(AppLanguage::Choice choice);

} // namespace halvenmoor
