#include "HalvenmoorCore/model/OpenUsage.h"

#include <algorithm>

#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/Saturating.h"

namespace halvenmoor {

namespace {

// A damaged opens.json may hold any integer in `used`. A negative count would
// hand out more opens than the allowance, so it counts as none; sums and
// differences saturate instead of overflowing.
std::int64_t countedOpens(std::int64_t usedToday) {
    return std::max<std::int64_t>(usedToday, 0);
}

} // namespace

std::int64_t OpenUsage::usedToday(Date now, const Calendar& calendar) const {
    const auto today = calendar.startOfDay(now);
    // When the calendar can't tell the day, the stored count still stands.
    if (today && *today > day) {
        return 0;
    }
    return used;
}

std::int64_t OpenUsage::remaining(const OpenLimit& limit, Date now, const Calendar& calendar) const {
    return std::max<std::int64_t>(
        0, saturatingSub(limit.clamped().opens, countedOpens(usedToday(now, calendar))));
}

bool OpenUsage::grant(const OpenLimit& limit, Date now, const Calendar& calendar) {
    if (isOpen(now)) {
        return false;
    }
    const std::int64_t countToday = countedOpens(usedToday(now, calendar));
    if (saturatingSub(limit.clamped().opens, countToday) <= 0) {
        return false;
    }
    used = saturatingAdd(countToday, 1);
    if (const auto today = calendar.startOfDay(now); today && *today > day) {
        day = *today;
    }
    passUntil = now + limit.duration();
    return true;
}

OpenUsage OpenUsage::sane(Date now) const {
    OpenUsage copy = *this;
    if (copy.passUntil && *copy.passUntil - now > maxPassAhead) {
        copy.passUntil.reset();
    }
    return copy;
}

Json toJson(const OpenUsage& usage, const JsonCodec& codec) {
    return JsonObjectWriter(codec)
        .put("day", usage.day)
        .put("used", usage.used)
        .putIfPresent("passUntil", usage.passUntil)
        .done();
}

void fromJson(const Json& json, OpenUsage& usage, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "OpenUsage");
    usage.day = reader.required<Date>("day");
    usage.used = reader.required<std::int64_t>("used");
    usage.passUntil = reader.optional<Date>("passUntil");
}

} // namespace halvenmoor
