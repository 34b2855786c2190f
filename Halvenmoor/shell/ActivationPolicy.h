#pragma once

#include <QObject>

namespace halvenmoor {

// Whether the app presents itself as a regular app (it has a main window the
// user is working with) or as an accessory (only the menu-bar item). Linux
// desktops have no separate Dock icon to hide, so the value is kept for the
// parts of the app that ask, and changes are announced.
class ActivationPolicy : public QObject {
    Q_OBJECT

  public:
    enum class Value { regular, accessory };

    static ActivationPolicy& shared();

    Value value() const { return value_; }
    // Signals only a change.
    void set(Value value);

  signals:
    void changed(halvenmoor::ActivationPolicy::Value value);

  private:
    Value value_ = Value::regular;
};

} // namespace halvenmoor
