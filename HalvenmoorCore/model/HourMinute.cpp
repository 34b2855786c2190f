#include "HalvenmoorCore/model/HourMinute.h"

#include "HalvenmoorCore/support/Saturating.h"

namespace halvenmoor {

std::int64_t HourMinute::minutesSinceMidnight() const {
    return saturatingAdd(saturatingMul(hour, 60), minute);
}

Json toJson(const HourMinute& time, const JsonCodec& codec) {
    return JsonObjectWriter(codec).put("hour", time.hour).put("minute", time.minute).done();
}

void fromJson(const Json& json, HourMinute& time, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "HourMinute");
    time.hour = reader.required<std::int64_t>("hour");
    time.minute = reader.required<std::int64_t>("minute");
}

} // namespace halvenmoor
