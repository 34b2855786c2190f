#pragma once

#include <functional>
#include <optional>

#include <QTimer>
#include <QWidget>

#include "Halvenmoor/ui/ToggleRow.h"

class QSettings;

namespace halvenmoor {

// The settings section with the lock guard's two switches, stored in the user
// defaults. While something is locked, a switch that is off turns on only
// after its warning is confirmed, and a switch that is on can't be turned
// off. What "something is locked" means changes with time (a timer runs out,
// a session starts), so the section looks again each second while shown.
class LockGuardSection : public QWidget {
    Q_OBJECT

  public:
    // `somethingLocked` answers whether a block is locked or the settings
    // lock is engaged. The switches are stored in `defaults`, which must
    // outlive the section.
    LockGuardSection(std::function<bool()> somethingLocked, QSettings& defaults, QWidget* parent = nullptr);

    ToggleRow* settingsRow() const { return settings_; }
    ToggleRow* activityRow() const { return activity_; }

    // Shows the stored switches and what they allow now.
    void refresh();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void written(ToggleRow* row, const char* key, bool on);
    bool stored(const char* key) const;
    bool locked() const;

    std::function<bool()> somethingLocked_;
    QSettings& defaults_;
    ToggleRow* settings_;
    ToggleRow* activity_;
    QTimer ticks_;
};

} // namespace halvenmoor
