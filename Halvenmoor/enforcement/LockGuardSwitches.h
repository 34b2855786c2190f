#pragma once

class QSettings;

namespace halvenmoor {

class LockQuestions;

// The lock guard's two switches, kept in the user defaults. A switch that is
// on can't be turned off while a block is locked or the settings lock is
// engaged: the rule lives here, where the switch is written, so that a view
// drawn before the lock began can't turn it off. Main thread only.
class LockGuardSwitches {
  public:
    // Both outlive the switches; `locks` none: nothing is ever locked.
    LockGuardSwitches(QSettings& defaults, const LockQuestions* locks);

    bool isOn(const char* key) const;
    // A block is locked or the settings lock is engaged, now.
    bool somethingLocked() const;
    // Writes the switch; false, writing nothing, when it would turn off a
    // switch that is on while something is locked.
    bool set(const char* key, bool on);

  private:
    QSettings* defaults_;
    const LockQuestions* locks_;
};

} // namespace halvenmoor
