#include "HalvenmoorCore/model/DaemonState.h"

#include <iterator>
#include <utility>

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

namespace {

template <class T> void appendCapped(std::vector<T>& list, T entry, std::size_t cap) {
    list.push_back(std::move(entry));
    if (list.size() > cap) {
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - cap));
    }
}

} // namespace

const DaemonState& DaemonState::empty() {
    static const DaemonState state;
    return state;
}

void DaemonState::appendBlocked(BlockedEvent event) {
    appendCapped(recentBlocked, std::move(event), maxBlockedEvents);
}

void DaemonState::appendRecord(SessionRecord record) {
    appendCapped(recentRecords, std::move(record), maxRecords);
}

Json encodeFiredOccurrences(const std::map<Uuid, Date>& fired, const JsonCodec& codec) {
    Json array = Json::array();
    for (const auto& [id, date] : fired) {
        array.push_back(encode(id, codec));
        array.push_back(encode(date, codec));
    }
    return array;
}

std::map<Uuid, Date> decodeFiredOccurrences(const Json& json, const JsonCodec& codec) {
    if (!json.is_array()) {
        throwTypeMismatch("an array", json);
    }
    if (json.size() % 2 != 0) {
        throw JsonError("The fired occurrences hold an identifier without a date.");
    }
    std::map<Uuid, Date> fired;
    for (std::size_t i = 0; i < json.size(); i += 2) {
        fired.insert_or_assign(decode<Uuid>(json[i], codec), decode<Date>(json[i + 1], codec));
    }
    return fired;
}

Json toJson(const DaemonState& state, const JsonCodec& codec) {
    JsonObjectWriter writer(codec);
    writer.put("schemaVersion", state.schemaVersion)
        .putIfPresent("activeSession", state.activeSession)
        .put("schedules", state.schedules)
        .put("guardAvailable", state.guardAvailable)
        .put("filterAvailable", state.filterAvailable)
        .put("recentBlocked", state.recentBlocked)
        .put("recentRecords", state.recentRecords)
        .put("accessibilityGranted", state.accessibilityGranted)
        .put("scheduledBlocks", state.scheduledBlocks)
        .putJson("firedOccurrences", encodeFiredOccurrences(state.firedOccurrences, codec))
        .putIfPresent("bootAnchor", state.bootAnchor);
    return writer.done();
}

void fromJson(const Json& json, DaemonState& state, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "DaemonState");
    state.schemaVersion = reader.value<std::int64_t>("schemaVersion", DaemonState::currentSchemaVersion);
    state.activeSession = reader.optional<Session>("activeSession");
    state.schedules = reader.value<std::vector<Schedule>>("schedules", {});
    state.guardAvailable = reader.value<bool>("guardAvailable", false);
    state.filterAvailable = reader.value<bool>("filterAvailable", false);
    state.recentBlocked = reader.value<std::vector<BlockedEvent>>("recentBlocked", {});
    state.recentRecords = reader.value<std::vector<SessionRecord>>("recentRecords", {});
    state.accessibilityGranted = reader.value<bool>("accessibilityGranted", false);
    state.scheduledBlocks = reader.value<std::vector<Block>>("scheduledBlocks", {});
    state.firedOccurrences.clear();
    if (const Json* fired = reader.find("firedOccurrences")) {
        try {
            state.firedOccurrences = decodeFiredOccurrences(*fired, codec);
        } catch (const JsonError& error) {
            throw JsonError(std::string("DaemonState \"firedOccurrences\": ") + error.what());
        }
    }
    state.bootAnchor = reader.optional<BootAnchor>("bootAnchor");
}

} // namespace halvenmoor
