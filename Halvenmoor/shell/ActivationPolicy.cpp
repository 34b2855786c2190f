#include "Halvenmoor/shell/ActivationPolicy.h"

namespace halvenmoor {

ActivationPolicy& ActivationPolicy::shared() {
    static ActivationPolicy* instance = new ActivationPolicy;
    return *instance;
}

void ActivationPolicy::set(Value value) {
    if (value == value_) {
        return;
    }
    value_ = value;
    emit changed(value);
}

} // namespace halvenmoor
