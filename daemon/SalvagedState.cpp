#include "daemon/SalvagedState.h"

#include <exception>
#include <set>
#include <string>
#include <vector>

#include "HalvenmoorCore/model/BlocksLimits.h"
#include "HalvenmoorCore/model/StateCodec.h"
#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/JsonFileStore.h"

namespace halvenmoor {

namespace {

const Json* member(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// The value under key when it is present and reads as T; nothing otherwise.
template <class T>
std::optional<T> readable(const Json& object, std::string_view key, const JsonCodec& codec) {
    const Json* value = member(object, key);
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    try {
        return halvenmoor::decode<T>(*value, codec);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The elements that read, in file order; an empty list when the key is
// missing or holds no array.
template <class T>
std::vector<T> lenientList(const Json& object, std::string_view key, const JsonCodec& codec) {
    std::vector<T> list;
    const Json* value = member(object, key);
    if (!value || !value->is_array()) {
        return list;
    }
    for (const Json& element : *value) {
        try {
            list.push_back(halvenmoor::decode<T>(element, codec));
        } catch (const std::exception&) {
        }
    }
    return list;
}

RuleSnapshot salvagedRules(const Json* rules, const JsonCodec& codec) {
    RuleSnapshot snapshot;
    if (!rules || !rules->is_object()) {
        return snapshot;
    }
    snapshot.hostRules = lenientList<HostRule>(*rules, "hostRules", codec);
    const auto bundleIDs = lenientList<std::string>(*rules, "bundleIDs", codec);
    snapshot.bundleIDs = std::set<std::string>(bundleIDs.begin(), bundleIDs.end());
    snapshot.freezesMac = readable<bool>(*rules, "freezesMac", codec).value_or(false);
    snapshot.safeSearch = readable<bool>(*rules, "safeSearch", codec).value_or(false);
    snapshot.adult = readable<bool>(*rules, "adult", codec).value_or(false);
    snapshot.patterns = lenientList<PatternRule>(*rules, "patterns", codec);
    return snapshot;
}

std::optional<Session> salvagedActiveSession(const Json& object, const JsonCodec& codec) {
    const Json* value = member(object, "activeSession");
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    try {
        return halvenmoor::decode<Session>(*value, codec);
    } catch (const std::exception&) {
    }
    const auto salvaged = SalvagedSession::decode(*value);
    return salvaged ? salvaged->session : std::nullopt;
}

} // namespace

std::optional<SalvagedSession> SalvagedSession::decode(const Json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    const JsonCodec codec = StateCodec::jsonCodec();
    SalvagedSession result;
    const auto id = readable<Uuid>(json, "id", codec);
    const auto blockID = id ? readable<Uuid>(json, "blockID", codec) : std::nullopt;
    const auto startedAt = blockID ? readable<Date>(json, "startedAt", codec) : std::nullopt;
    const auto endsAt = startedAt ? readable<Date>(json, "endsAt", codec) : std::nullopt;
    if (!endsAt) {
        return result;
    }
    Session session;
    session.id = *id;
    session.blockID = *blockID;
    session.startedAt = *startedAt;
    session.endsAt = *endsAt;
    session.rules = salvagedRules(member(json, "rules"), codec);
    session.blockName = readable<std::string>(json, "blockName", codec).value_or("");
    session.tier = readable<Tier>(json, "tier", codec).value_or(Tier::firm);
    session.pendingEnd = readable<PendingEnd>(json, "pendingEnd", codec);
    session.challenge = readable<ChallengeSpec>(json, "challenge", codec).value_or(ChallengeSpec::standard());
    session.ownerUID = readable<std::uint32_t>(json, "ownerUID", codec);
    result.session = std::move(session);
    return result;
}

std::size_t SalvagedState::maxBytes() {
    return 2 * BlocksLimits::readBytes + JsonFileOptions().sizeLimit;
}

std::size_t SalvagedState::maxValues() {
    const std::size_t rules = BlocksLimits::maxSites * BlocksLimits::valuesPerSite;
    return BlocksLimits::readValues + rules + rules / 4 + savedFileLimits.maxValues;
}

JsonReadLimits SalvagedState::readLimits() {
    return {.maxValues = maxValues(), .maxMembers = maxMembers, .maxDepth = maxDepth};
}

std::optional<SalvagedState> SalvagedState::decode(std::string_view bytes) {
    try {
        return read(parseJson(bytes, readLimits()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<SalvagedState> SalvagedState::read(const Json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    const JsonCodec codec = StateCodec::jsonCodec();
    SalvagedState result;
    DaemonState& state = result.state;
    state = DaemonState::empty();
    state.schemaVersion = readable<std::int64_t>(json, "schemaVersion", codec).value_or(1);
    state.activeSession = salvagedActiveSession(json, codec);
    state.schedules = lenientList<Schedule>(json, "schedules", codec);
    state.guardAvailable = readable<bool>(json, "guardAvailable", codec).value_or(false);
    state.filterAvailable = readable<bool>(json, "filterAvailable", codec).value_or(false);
    state.recentBlocked = lenientList<BlockedEvent>(json, "recentBlocked", codec);
    state.recentRecords = lenientList<SessionRecord>(json, "recentRecords", codec);
    state.accessibilityGranted = readable<bool>(json, "accessibilityGranted", codec).value_or(false);
    state.scheduledBlocks = lenientList<Block>(json, "scheduledBlocks", codec);
    if (const Json* fired = member(json, "firedOccurrences"); fired && !fired->is_null()) {
        try {
            state.firedOccurrences = decodeFiredOccurrences(*fired, codec);
        } catch (const std::exception&) {
            state.firedOccurrences.clear();
        }
    }
    state.bootAnchor = readable<BootAnchor>(json, "bootAnchor", codec);
    return result;
}

} // namespace halvenmoor
