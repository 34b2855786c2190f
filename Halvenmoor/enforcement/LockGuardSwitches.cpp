#include "Halvenmoor/enforcement/LockGuardSwitches.h"

#include <QSettings>

#include "HalvenmoorCore/model/LockQuestions.h"

namespace halvenmoor {

LockGuardSwitches::LockGuardSwitches(QSettings& defaults, const LockQuestions* locks)
    : defaults_(&defaults), locks_(locks) {}

bool LockGuardSwitches::isOn(const char* key) const {
    return defaults_->value(QLatin1String(key), false).toBool();
}

bool LockGuardSwitches::somethingLocked() const {
    return locks_ != nullptr && locks_->isBlockOrSettingsLocked();
}

bool LockGuardSwitches::set(const char* key, bool on) {
    if (!on && isOn(key) && somethingLocked()) {
        return false;
    }
    defaults_->setValue(QLatin1String(key), on);
    return true;
}

} // namespace halvenmoor
