/*
 * Decides whether the settings are locked at a given moment, letting a recent unlock override the
 * lock for a limited time, and reads and writes the lock as JSON.
 */
#include "HalvenmoorCore/model/SettingsLock.h"

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

// With openTime 600, an opening that ends 300 seconds ahead gives false, while one 900 seconds
// ahead, or already over, leaves the answer to the lock.
bool SettingsLock::isEngaged(Date now, const Calendar& calendar, const std::optional<std::string>& bootID,
                             const PlacePresence& presence, std::optional<Date> openUntil) const {
    // An opening farther ahead than openTime is implausible (a clock set
    // back, a damaged value) and opens nothing.
    if (openUntil && now < *openUntil && *openUntil - now <= openTime) {
        return false;
    }
    return lock.isEngaged(now, calendar, bootID, presence);
}

Json toJson(const SettingsLock& settingsLock, const JsonCodec& codec) {
    return JsonObjectWriter(codec)
        .put("lock", settingsLock.lock)
        .put("coversBlocks", settingsLock.coversBlocks)
        .done();
}

void fromJson(const Json& json, SettingsLock& settingsLock, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "SettingsLock");
    // Building a separate result leaves the target untouched if a read fails partway.
    SettingsLock result;
    result.lock = reader.value<BlockLock>("lock", BlockLock::none());
    result.coversBlocks = reader.value<bool>("coversBlocks", false);
    settingsLock = std::move(result);
}

} // namespace halvenmoor
