#pragma once

#include <optional>

#include <QString>
#include <QWidget>

namespace halvenmoor {

class NotchSettings;
class ToggleRow;

// The "Notch" group of the settings page: the island's four switches. On a
// machine without a notched screen the first row offers a drawn one, and the
// other rows wait for it. Disabling a row only greys it out.
class NotchSection : public QWidget {
    Q_OBJECT

  public:
    // `unavailable`: why the desktop can't show the island at all, if so.
    NotchSection(NotchSettings& settings, bool hasNotchedScreen, std::optional<QString> unavailable,
                 QWidget* parent = nullptr);

    ToggleRow* onAnyDisplayRow() const { return onAnyDisplay_; } // null with a notched screen
    ToggleRow* enabledRow() const { return enabled_; }
    ToggleRow* pulsesRow() const { return pulses_; }
    ToggleRow* idleQuickStartRow() const { return idleQuickStart_; }

  private:
    void refresh();

    NotchSettings& settings_;
    bool hasNotch_;
    std::optional<QString> unavailable_;
    ToggleRow* onAnyDisplay_ = nullptr;
    ToggleRow* enabled_ = nullptr;
    ToggleRow* pulses_ = nullptr;
    ToggleRow* idleQuickStart_ = nullptr;
};

} // namespace halvenmoor
