#pragma once

#include <optional>
#include <string>

#include "HalvenmoorCore/model/BlockLock.h"
#include "HalvenmoorCore/model/PlacePresence.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// The lock on the settings, and whether it also holds every enabled block
// and schedule while it is engaged.
struct SettingsLock {
    BlockLock lock;
    bool coversBlocks = false;

    // The longest a successful unlock keeps the settings open, in seconds.
    static constexpr double openTime = 600;

    // False while an opening from the last unlock runs (`openUntil` after
    // `now`, and no more than openTime ahead); otherwise the lock's answer.
    bool isEngaged(Date now, const Calendar& calendar, const std::optional<std::string>& bootID,
                   const PlacePresence& presence, std::optional<Date> openUntil) const;

    bool operator==(const SettingsLock&) const = default;
};

Json toJson(const SettingsLock& settingsLock, const JsonCodec& codec);
void fromJson(const Json& json, SettingsLock& settingsLock, const JsonCodec& codec);

} // namespace halvenmoor
