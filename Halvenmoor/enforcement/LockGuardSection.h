#pragma once

#include <QWidget>

#include "Halvenmoor/enforcement/LockGuardSwitches.h"
#include "Halvenmoor/ui/ToggleRow.h"

namespace halvenmoor {

// The settings section with the lock guard's two switches, stored in the user
// defaults. While something is locked, a switch that is off turns on only
// after its warning is confirmed, and a switch that is on can't be turned
// off (the switches refuse it). What "something is locked" means changes
// with time (a timer runs out, a time range begins), so the section looks
// again each second while shown.
class LockGuardSection : public QWidget {
    Q_OBJECT

  public:
    explicit LockGuardSection(LockGuardSwitches switches, QWidget* parent = nullptr);

    ToggleRow* settingsRow() const { return settings_; }
    ToggleRow* activityRow() const { return activity_; }

    // Shows the stored switches and what they allow now.
    void refresh();

  private:
    void written(const char* key, bool on);

    LockGuardSwitches switches_;
    ToggleRow* settings_;
    ToggleRow* activity_;
};

} // namespace halvenmoor
