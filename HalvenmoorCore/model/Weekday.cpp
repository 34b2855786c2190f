#include "HalvenmoorCore/model/Weekday.h"

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

std::optional<Weekday> weekdayFromRaw(long long raw) {
    if (raw < 1 || raw > 7) {
        return std::nullopt;
    }
    return static_cast<Weekday>(raw);
}

Json toJson(Weekday day, const JsonCodec&) {
    return Json(rawValue(day));
}

void fromJson(const Json& json, Weekday& day, const JsonCodec&) {
    const auto raw = decodeInteger(json, std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max());
    const auto weekday = weekdayFromRaw(raw);
    if (!weekday) {
        throw JsonError("Cannot initialize Weekday from invalid value " + std::to_string(raw) + ".");
    }
    day = *weekday;
}

} // namespace halvenmoor
