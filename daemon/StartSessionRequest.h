#pragma once

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/Tier.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// A request to run one block at one tier for a number of seconds.
struct StartSessionRequest {
    Block block;
    Tier tier = Tier::gentle;
    double duration = 0; // seconds

    bool operator==(const StartSessionRequest&) const = default;
};

// "block", "tier" and "duration" are all required.
Json toJson(const StartSessionRequest& request, const JsonCodec& codec);
void fromJson(const Json& json, StartSessionRequest& request, const JsonCodec& codec);

} // namespace halvenmoor
