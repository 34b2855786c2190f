#include "HalvenmoorCore/model/HourMinute.h"

#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/Saturating.h"

namespace halvenmoor {

std::optional<Date> settingTime(const Calendar& calendar, Date day, const HourMinute& time) {
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59) {
        return std::nullopt;
    }
    return calendar.settingTime(day, static_cast<int>(time.hour), static_cast<int>(time.minute), 0);
}

Date timeToday(const Calendar& calendar, const HourMinute& time, Date now) {
    return settingTime(calendar, now, time).value_or(now);
}

HourMinute hourMinuteOf(const Calendar& calendar, Date date) {
    const auto parts = calendar.parts(date);
    return parts ? HourMinute{parts->hour, parts->minute} : HourMinute{};
}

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
