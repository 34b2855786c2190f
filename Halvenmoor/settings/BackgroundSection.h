#pragma once

#include <optional>

#include <QString>
#include <QWidget>

#include "Halvenmoor/settings/BackgroundKeeper.h"

namespace halvenmoor {

class FormRow;
class ToggleRow;

// The settings section of the login agent: "Keep blocking when Halven Moor
// is closed". It reads "Always on" while the administrator's keep agent is
// installed, and can't be switched off while something is locked: the
// keeper refuses, and the switch follows the locks while it shows.
class BackgroundSection : public QWidget {
    Q_OBJECT

  public:
    // What the section shows for one state of the keeper and the locks.
    struct Content {
        bool alwaysOn = false; // the keep agent is installed: no switch
        bool isOn = false;
        bool disabled = false; // on while something is locked
        QString detail;
        bool warnsBeforeOn = false; // something is locked: turning on asks first

        bool operator==(const Content&) const = default;
    };
    static Content content(bool keepAgentInstalled, BackgroundKeeper::Status status,
                           const std::optional<QString>& error, bool somethingLocked);

    explicit BackgroundSection(BackgroundKeeper& keeper, QWidget* parent = nullptr);

    // Shows the keeper's state as it is now.
    void refresh();

    ToggleRow* toggleRow() const { return toggle_; }
    FormRow* alwaysOnRow() const { return alwaysOn_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    BackgroundKeeper& keeper_;
    FormRow* alwaysOn_;
    ToggleRow* toggle_;
};

} // namespace halvenmoor
