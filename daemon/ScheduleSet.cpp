#include "daemon/ScheduleSet.h"

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

Json toJson(const ScheduleSet& set, const JsonCodec& codec) {
    return JsonObjectWriter(codec).put("schedules", set.schedules).put("blocks", set.blocks).done();
}

void fromJson(const Json& json, ScheduleSet& set, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "ScheduleSet");
    set.schedules = reader.required<std::vector<Schedule>>("schedules");
    set.blocks = reader.required<std::vector<Block>>("blocks");
}

} // namespace halvenmoor
