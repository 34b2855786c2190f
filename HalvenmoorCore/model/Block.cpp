#include "HalvenmoorCore/model/Block.h"

#include <algorithm>

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

namespace {

bool blocksSomeWebsite(const std::vector<WebsiteRule>& websites) {
    return std::any_of(websites.begin(), websites.end(),
                       [](const WebsiteRule& rule) { return !rule.isException; });
}

} // namespace

bool Block::isEmpty() const {
    return !blocksSomeWebsite(websites) && apps.empty() && presets.empty() && !safeSearch && !freezesMac;
}

bool Block::blocksSites() const {
    return safeSearch || !presets.empty() || blocksSomeWebsite(websites);
}

bool Block::isSafeSearchOnly() const {
    return safeSearch && !blocksSomeWebsite(websites) && apps.empty() && presets.empty() && !freezesMac;
}

bool Block::holdsSitesLocked(bool settingsCover, Date now, const std::optional<std::string>& bootID) const {
    if (!isEnabled || !blocksSites()) {
        return false;
    }
    if (settingsCover) {
        return true;
    }
    switch (lock.kind()) {
    case BlockLock::Kind::none:
        return false;
    case BlockLock::Kind::timer:
    case BlockLock::Kind::restart:
        // These two stop holding for good; the others hold whether or not
        // they are engaged at this moment.
        return !lock.hasRunOut(now, bootID);
    default:
        return true;
    }
}

bool Block::siteLockRefused(const std::optional<Block>& from, const Block& to, bool settingsCover,
                            bool browserConnected, Date now, const std::optional<std::string>& bootID) {
    if (browserConnected || !to.holdsSitesLocked(settingsCover, now, bootID)) {
        return false;
    }
    return !from || !from->holdsSitesLocked(settingsCover, now, bootID);
}

bool Block::isEnforced(const PlacePresence& presence) const {
    if (!isEnabled) {
        return false;
    }
    const auto* location = lock.get<BlockLock::Location>();
    return !location || presence.applies(location->mode, location->places);
}

bool Block::isLocked(Date now, const Calendar& calendar, const std::optional<std::string>& bootID,
                     const PlacePresence& presence) const {
    return isEnabled && lock.isEngaged(now, calendar, bootID, presence);
}

Json toJson(const Block& block, const JsonCodec& codec) {
    return JsonObjectWriter(codec)
        .put("id", block.id)
        .put("name", block.name)
        .put("icon", block.icon)
        .put("websites", block.websites)
        .put("apps", block.apps)
        .put("presets", block.presets)
        .put("freezesMac", block.freezesMac)
        .put("challenge", block.challenge)
        .put("isEnabled", block.isEnabled)
        .put("lock", block.lock)
        .put("safeSearch", block.safeSearch)
        .putIfPresent("openLimit", block.openLimit)
        .done();
}

void fromJson(const Json& json, Block& block, const JsonCodec& codec) {
    JsonObjectReader reader(json, codec, "Block");
    Block result;
    result.id = reader.required<Uuid>("id");
    result.name = reader.required<std::string>("name");
    result.icon = reader.value<std::string>("icon", "lock");
    result.websites = reader.value<std::vector<WebsiteRule>>("websites", {});
    result.apps = reader.value<std::vector<AppRule>>("apps", {});
    result.presets = reader.value<std::set<PresetID>>("presets", {});
    result.freezesMac = reader.value<bool>("freezesMac", false);
    result.challenge = reader.value<ChallengeSpec>("challenge", ChallengeSpec::standard());
    result.isEnabled = reader.value<bool>("isEnabled", false);
    result.lock = reader.value<BlockLock>("lock", BlockLock::none());
    result.safeSearch = reader.value<bool>("safeSearch", false);
    // An allowance that doesn't read costs only the timed opens, not the block.
    try {
        result.openLimit = reader.optional<OpenLimit>("openLimit");
    } catch (const JsonError&) {
        result.openLimit.reset();
    }
    block = std::move(result);
}

} // namespace halvenmoor
