#pragma once

#include <array>
#include <optional>

#include <QObject>
#include <QSettings>
#include <QString>

namespace halvenmoor {

// The user's choice between the dark and the light look, stored under
// "appAppearance". Palette colours resolve against it, so no view tests it.
class AppAppearance : public QObject {
    Q_OBJECT

  public:
    enum class Choice { dark, light };
    static constexpr std::array<Choice, 2> allChoices{Choice::dark, Choice::light};

    static QString rawValue(Choice choice);
    // Only exactly "dark" or "light".
    static std::optional<Choice> choiceFromRaw(const QString& raw);

    // The one instance over the user defaults: exactly "light" gives light,
    // anything else (no value, "Light", "") dark.
    static AppAppearance& shared();

    explicit AppAppearance(QSettings& defaults, QObject* parent = nullptr);

    Choice current() const { return current_; }
    // Signals only a change, but writes the defaults key every time.
    void setCurrent(Choice choice);

  signals:
    void currentChanged(halvenmoor::AppAppearance::Choice choice);

  private:
    QSettings& defaults_;
    Choice current_;
};

} // namespace halvenmoor
