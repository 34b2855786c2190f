#pragma once

#include <cstdint>
#include <optional>

#include "HalvenmoorCore/model/OpenLimit.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// One block's use of its timed opens: the opens granted on `day` and the end
// of the last pass. The count resets lazily: once `day` is over it reads 0,
// and the next grant writes the new day.
struct OpenUsage {
    Date day;                      // start of the day that `used` counts
    std::int64_t used = 0;         // opens granted on that day
    std::optional<Date> passUntil; // end of the last granted pass

    // A pass farther ahead than this is implausible and dropped by sane().
    static constexpr double maxPassAhead = 3600;

    // 0 once the stored day is over; otherwise `used` (also when the stored
    // day lies ahead, as after the clock was set back).
    std::int64_t usedToday(Date now, const Calendar& calendar) const;
    // Opens left today under the limit, never below 0.
    std::int64_t remaining(const OpenLimit& limit, Date now, const Calendar& calendar) const;
    bool isOpen(Date now) const { return passUntil && now < *passUntil; }
    // Starts a pass when none runs and an open is left; false changes nothing.
    bool grant(const OpenLimit& limit, Date now, const Calendar& calendar);
    void close() { passUntil.reset(); }
    // A copy without a pass that ends more than maxPassAhead after now.
    OpenUsage sane(Date now) const;

    bool operator==(const OpenUsage&) const = default;
};

Json toJson(const OpenUsage& usage, const JsonCodec& codec);
void fromJson(const Json& json, OpenUsage& usage, const JsonCodec& codec);

} // namespace halvenmoor
