#pragma once

#include <optional>
#include <string>

#include "HalvenmoorCore/model/Tier.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/JsonTypes.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

// One finished session as history keeps it.
struct SessionRecord {
    Uuid id; // the id of the session it records
    std::string blockName;
    Tier tier = Tier::gentle;
    Date startedAt;
    Date endedAt; // never later than the planned end
    bool endedEarly = false;
    std::optional<std::string> reflection;

    bool operator==(const SessionRecord&) const = default;
};

// Every key but "reflection" is required.
Json toJson(const SessionRecord& record, const JsonCodec& codec);
void fromJson(const Json& json, SessionRecord& record, const JsonCodec& codec);

} // namespace halvenmoor
