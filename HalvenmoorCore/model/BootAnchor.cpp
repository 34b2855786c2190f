#include "HalvenmoorCore/model/BootAnchor.h"

#include <cmath>

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

BootAnchor BootAnchor::at(Date wall, const BootReading& reading) {
    return BootAnchor{reading.bootID, Date{std::floor((wall - reading.seconds).sinceReference)}};
}

std::optional<Date> BootAnchor::timeAt(const BootReading& reading) const {
    if (reading.bootID != bootID) {
        return std::nullopt;
    }
    return bootedAt + reading.seconds;
}

std::optional<Date> BootAnchor::timeOf(const Clock& clock) const {
    const auto reading = clock.bootNow();
    return reading ? timeAt(*reading) : std::nullopt;
}

Json toJson(const BootAnchor& anchor, const JsonCodec& codec) {
    return JsonObjectWriter(codec).put("bootID", anchor.bootID).put("bootedAt", anchor.bootedAt).done();
}

void fromJson(const Json& json, BootAnchor& anchor, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "BootAnchor");
    anchor.bootID = reader.required<std::string>("bootID");
    anchor.bootedAt = reader.required<Date>("bootedAt");
}

Date anchoredTime(const Clock& clock, const std::optional<BootAnchor>& anchor) {
    const Date wall = clock.now();
    if (anchor) {
        if (const auto time = anchor->timeOf(clock); time && std::abs(wall - *time) > BootAnchor::agreement) {
            return *time;
        }
    }
    return wall;
}

} // namespace halvenmoor
