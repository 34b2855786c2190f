#include "HalvenmoorCore/stores/BlocksFile.h"

#include <exception>

#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/JsonText.h"

namespace halvenmoor {

namespace {

// A value read on its own: the fallback when it is missing or can't be read.
template <class T> T readOr(const Json& record, const char* key, T fallback) {
    const auto found = record.find(key);
    if (found == record.end() || found->is_null()) {
        return fallback;
    }
    try {
        return decode<T>(*found, JsonCodec::reference());
    } catch (const std::exception&) {
        return fallback;
    }
}

// The elements of a list that read; the others are dropped. Not an array:
// an empty list.
template <class T> std::vector<T> readLenient(const Json& record, const char* key) {
    std::vector<T> kept;
    const auto found = record.find(key);
    if (found == record.end() || !found->is_array()) {
        return kept;
    }
    for (const Json& element : *found) {
        try {
            kept.push_back(decode<T>(element, JsonCodec::reference()));
        } catch (const std::exception&) {
        }
    }
    return kept;
}

std::set<PresetID> readPresets(const Json& record) {
    std::set<PresetID> presets;
    const auto found = record.find("presets");
    if (found == record.end() || !found->is_array()) {
        return presets;
    }
    for (const Json& element : *found) {
        if (!element.is_string()) {
            return {};
        }
    }
    for (const Json& element : *found) {
        if (const auto preset = presetFromRaw(element.get<std::string>())) {
            presets.insert(*preset);
        }
    }
    return presets;
}

// A record that doesn't read whole, rebuilt from what can be read.
std::optional<Block> rebuild(const Json& record) {
    if (!record.is_object()) {
        return std::nullopt;
    }
    const auto id = readOr<std::optional<Uuid>>(record, "id", std::nullopt);
    if (!id) {
        return std::nullopt;
    }
    Block block;
    block.id = *id;
    block.name = readOr<std::string>(record, "name", "");
    block.icon = readOr<std::string>(record, "icon", "lock");
    block.websites = readLenient<WebsiteRule>(record, "websites");
    block.apps = readLenient<AppRule>(record, "apps");
    block.presets = readPresets(record);
    block.freezesMac = readOr<bool>(record, "freezesMac", false);
    block.challenge = readOr<ChallengeSpec>(record, "challenge", ChallengeSpec::standard());
    block.isEnabled = readOr<bool>(record, "isEnabled", false);
    const auto lock = record.find("lock");
    if (lock == record.end() || lock->is_null()) {
        block.lock = BlockLock::none();
    } else {
        block.lock = readOr<BlockLock>(record, "lock", BlocksFile::unreadableLock());
    }
    block.safeSearch = readOr<bool>(record, "safeSearch", false);
    block.openLimit = readOr<std::optional<OpenLimit>>(record, "openLimit", std::nullopt);
    return block;
}

} // namespace

std::string BlocksFile::encode(const std::vector<Block>& blocks) {
    return writeJson(halvenmoor::encode(blocks, JsonCodec::reference()),
                     JsonWriteOptions{.sortKeys = true, .pretty = true});
}

std::optional<BlocksFile::Salvaged> BlocksFile::read(const Json& json) {
    if (!json.is_array()) {
        return std::nullopt;
    }
    Salvaged salvaged;
    for (const Json& record : json) {
        try {
            salvaged.blocks.push_back(halvenmoor::decode<Block>(record, JsonCodec::reference()));
            continue;
        } catch (const std::exception&) {
        }
        salvaged.lossy = true;
        if (auto block = rebuild(record)) {
            salvaged.blocks.push_back(std::move(*block));
        }
    }
    return salvaged;
}

std::optional<BlocksFile::Salvaged> BlocksFile::readBytes(std::string_view bytes) {
    try {
        return read(parseJson(bytes, savedFileLimits));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<Block> BlocksFile::decode(const Json& json) {
    return halvenmoor::decode<std::vector<Block>>(json, JsonCodec::reference());
}

const BlockLock& BlocksFile::unreadableLock() {
    static const BlockLock lock = BlockLock::delay(3600);
    return lock;
}

} // namespace halvenmoor
