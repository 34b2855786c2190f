#pragma once

#include <functional>

#include <QWidget>

#include "Halvenmoor/ui/ToggleRow.h"

class QSettings;

namespace halvenmoor {

class PillChoice;
class SheetButton;
class TextLabel;

// The language row of the settings: "English" and "العربية", each written in
// its own language whatever the app's. Choosing one switches the whole app.
class LanguageRow : public QWidget {
    Q_OBJECT

  public:
    explicit LanguageRow(QWidget* parent = nullptr);
    PillChoice* choice() const { return choice_; }

  private:
    PillChoice* choice_;
};

// The appearance row: "Dark" and "Light".
class AppearanceRow : public QWidget {
    Q_OBJECT

  public:
    explicit AppearanceRow(QWidget* parent = nullptr);
    PillChoice* choice() const { return choice_; }

  private:
    PillChoice* choice_;
};

// "Close private windows", bound to "closesPrivateWindows" (off when absent),
// which the browser enforcement reads on every pass.
class PrivateWindowsRow : public ToggleRow {
    Q_OBJECT

  public:
    static constexpr const char* key = "closesPrivateWindows";

    explicit PrivateWindowsRow(QSettings& defaults, QWidget* parent = nullptr);
};

// What the location section asks of the places store.
struct LocationServices {
    // The desktop's answer on location permission, in LocationSource's four
    // states (0 not asked yet, 1 restricted, 2 denied, 3 allowed).
    std::function<int()> authorization{};
    // Asks for permission, or opens where it is given.
    std::function<void()> requestAccess{};
    // Whether the desktop's place for that can be opened; none: it can.
    // When it can't, a refused permission gets no button, only the help line.
    std::function<bool()> canOpenSettings{};
    // Whether the computer has a location service at all; none: it has.
    // Without one nothing can be allowed, and the group says so.
    std::function<bool()> available{};
    // The Debian package that provides the missing service; none: GeoClue's.
    std::function<QString()> servicePackage{};
    // Calls `changed` whenever the answer may have changed, while `context` lives.
    std::function<void(QObject* context, std::function<void()> changed)> follow{};
};

// The "Location" group: whether the app may know where the computer is, the
// way to allow it, and what it is used for.
class LocationSection : public QWidget {
    Q_OBJECT

  public:
    explicit LocationSection(LocationServices services, QWidget* parent = nullptr);

    // The help line for a permission state.
    static QString helpText(int authorization);

    QWidget* onLabel() const { return on_; }
    SheetButton* button() const { return button_; }
    TextLabel* help() const { return help_; }
    void refresh();

  private:
    LocationServices services_;
    QWidget* on_;
    SheetButton* button_;
    TextLabel* help_;
};

} // namespace halvenmoor
