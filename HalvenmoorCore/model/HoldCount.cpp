#include "HalvenmoorCore/model/HoldCount.h"

#include <algorithm>
#include <cmath>

namespace halvenmoor {

HoldCount::HoldCount(double seconds) {
    const double ticks = std::round(seconds / tickSeconds);
    // Bounded well beyond any hold, so the conversion is defined.
    total_ = std::isfinite(ticks) ? static_cast<std::int64_t>(std::clamp(ticks, 1.0, 1e9)) : 1;
}

bool HoldCount::tick() {
    ++ticks_;
    if (ticks_ < total_) {
        return false;
    }
    ticks_ = 0;
    return true;
}

} // namespace halvenmoor
