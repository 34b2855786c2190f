#pragma once

#include <functional>

#include <QWidget>

#include "HalvenmoorCore/model/BlockLock.h"
#include "HalvenmoorCore/model/LockQuestions.h"

class QWidget;

namespace halvenmoor {

class ObservableSettingsLockStore;
class SheetButton;
class TextLabel;
class ToggleRow;
class WarningLine;

// What the settings lock screens ask of the app besides the store.
struct SettingsLockServices {
    ObservableSettingsLockStore* store = nullptr;
    // The monitor's time of its last refresh, and the boot's identifier
    // (of the lock questions): a lock that has run out by them shows as no
    // lock.
    std::function<Date()> monitorNow{};
    // Whether the settings lock holds now and the settings are not open, and
    // whether a lock, covering blocks or not, would be refused for want of a
    // connected browser; none: nothing is locked or refused.
    const LockQuestions* locks = nullptr;
    // The lock sheet for the settings lock, and its unlock sheet, over a view.
    std::function<void(QWidget* over)> chooseLock{};
    std::function<void(QWidget* over)> unlock{};
};

// The "Settings lock" group of the settings: which lock protects them, a
// button to choose or change it, and whether it also protects blocks and
// schedules.
class SettingsLockSection : public QWidget {
    Q_OBJECT

  public:
    explicit SettingsLockSection(SettingsLockServices services, QWidget* parent = nullptr);

    // The stored lock, or none once it has run out.
    BlockLock effectiveLock() const;
    // Turning the cover on would be refused.
    bool coverRefused() const;

    TextLabel* kindLabel() const { return kind_; }
    SheetButton* chooseButton() const { return choose_; }
    ToggleRow* coverRow() const { return cover_; }
    // Shown while the settings lock's last save failed.
    WarningLine* saveWarning() const { return unsaved_; }

    // Follows the store and the time (a lock runs out).
    void refresh();

  private:
    SettingsLockServices services_;
    TextLabel* kind_ = nullptr;
    SheetButton* choose_ = nullptr;
    ToggleRow* cover_ = nullptr;
    WarningLine* unsaved_ = nullptr;
};

// What the settings show while the settings lock is engaged: the lock's name
// and the way to the unlock sheet.
class LockedSettingsView : public QWidget {
    Q_OBJECT

  public:
    explicit LockedSettingsView(SettingsLockServices services, QWidget* parent = nullptr);

    TextLabel* kindLabel() const { return kind_; }
    SheetButton* unlockButton() const { return unlock_; }
    // Shown while the settings lock's last save failed: a lock just set
    // shows this view at once, and may not outlive a restart.
    WarningLine* saveWarning() const { return unsaved_; }
    void refresh();

  private:
    SettingsLockServices services_;
    TextLabel* kind_ = nullptr;
    SheetButton* unlock_ = nullptr;
    QWidget* buttonBox_ = nullptr;
    WarningLine* unsaved_ = nullptr;
};

} // namespace halvenmoor
