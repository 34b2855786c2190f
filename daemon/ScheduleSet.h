#pragma once

#include <vector>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/Schedule.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// The user's schedules with the blocks among which each finds its block.
struct ScheduleSet {
    std::vector<Schedule> schedules;
    std::vector<Block> blocks;

    bool operator==(const ScheduleSet&) const = default;
};

// Both keys are required.
Json toJson(const ScheduleSet& set, const JsonCodec& codec);
void fromJson(const Json& json, ScheduleSet& set, const JsonCodec& codec);

} // namespace halvenmoor
