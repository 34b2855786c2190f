#include "HalvenmoorCore/stores/BlocksFile.h"

#include <algorithm>
#include <exception>

#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/JsonText.h"
#include "HalvenmoorCore/support/Text.h"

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
    Block block;
    const auto lock = record.find("lock");
    if (lock == record.end() || lock->is_null()) {
        block.lock = BlockLock::none();
    } else {
        block.lock = readOr<BlockLock>(record, "lock", BlocksFile::unreadableLock());
    }
    const auto id = readOr<std::optional<Uuid>>(record, "id", std::nullopt);
    if (!id && block.lock.kind() == BlockLock::Kind::none) {
        return std::nullopt;
    }
    // A block that may be locked is kept under a new identifier rather than
    // dropped: losing it would lift its lock.
    block.id = id ? *id : Uuid::random();
    block.name = readOr<std::string>(record, "name", "");
    block.icon = readOr<std::string>(record, "icon", "lock");
    block.websites = readLenient<WebsiteRule>(record, "websites");
    block.apps = readLenient<AppRule>(record, "apps");
    block.presets = readPresets(record);
    block.freezesMac = readOr<bool>(record, "freezesMac", false);
    block.challenge = readOr<ChallengeSpec>(record, "challenge", ChallengeSpec::standard());
    block.isEnabled = readOr<bool>(record, "isEnabled", false);
    block.safeSearch = readOr<bool>(record, "safeSearch", false);
    block.openLimit = readOr<std::optional<OpenLimit>>(record, "openLimit", std::nullopt);
    return block;
}

constexpr JsonWriteOptions fileForm{.sortKeys = true, .pretty = true};

// The array of blocks.json holds each block on lines of its own, so the
// file's text is its blocks' shares (each element with the separator and
// indentation before it) and three bytes of frame, less one separator.
constexpr std::size_t frameBytes = 2;

std::size_t fileBytes(const std::vector<Block>& blocks) {
    return writeJson(halvenmoor::encode(blocks, JsonCodec::reference()), fileForm).size();
}

// What the website entries add to a block's share, measured once on the
// writer itself: the first entry (it also opens the list's lines) and each
// further one, with an empty pattern and no exception flag.
struct WebsiteCosts {
    std::size_t firstBytes = 0;
    std::size_t nextBytes = 0;
    std::size_t values = 0;
    std::size_t emptyPatternBytes = 0;
    std::size_t exceptionBytes = 0; // "true" against "false": negative, as a difference

    static const WebsiteCosts& measured() {
        static const WebsiteCosts costs = [] {
            Block probe;
            const std::size_t none = fileBytes({probe});
            probe.websites.push_back(WebsiteRule{"", false});
            const std::size_t one = fileBytes({probe});
            const std::size_t oneValues = jsonValueCount(halvenmoor::encode(probe, JsonCodec::reference()));
            probe.websites.push_back(WebsiteRule{"", false});
            const std::size_t two = fileBytes({probe});
            const std::size_t twoValues = jsonValueCount(halvenmoor::encode(probe, JsonCodec::reference()));
            probe.websites.back().isException = true;
            const std::size_t withException = fileBytes({probe});
            WebsiteCosts made;
            made.firstBytes = one - none;
            made.nextBytes = two - one;
            made.values = twoValues - oneValues;
            made.emptyPatternBytes = jsonStringSize("", fileForm);
            made.exceptionBytes = two - withException;
            return made;
        }();
        return costs;
    }
};

// The block without its websites, made without copying them. The binding
// names every member, so a member added to Block stops the build here
// until it is copied too.
Block withoutWebsites(const Block& block) {
    const auto& [id, name, icon, websites, apps, presets, freezesMac, challenge, isEnabled, lock, safeSearch,
                 openLimit] = block;
    (void)websites;
    return Block{.id = id,
                 .name = name,
                 .icon = icon,
                 .websites = {},
                 .apps = apps,
                 .presets = presets,
                 .freezesMac = freezesMac,
                 .challenge = challenge,
                 .isEnabled = isEnabled,
                 .lock = lock,
                 .safeSearch = safeSearch,
                 .openLimit = openLimit};
}

} // namespace

BlocksFootprint BlocksFile::footprint(const Block& block) {
    // Everything but the websites is written as it is: a few hundred bytes.
    const Block bare = withoutWebsites(block);
    const Json element = halvenmoor::encode(bare, JsonCodec::reference());
    BlocksFootprint share;
    share.bytes = writeJson(Json::array({element}), fileForm).size() - frameBytes;
    share.values = jsonValueCount(element);
    const WebsiteCosts& costs = WebsiteCosts::measured();
    for (const WebsiteRule& rule : block.websites) {
        share.bytes += (share.sites == 0 ? costs.firstBytes : costs.nextBytes) +
                       jsonStringSize(rule.pattern, fileForm) - costs.emptyPatternBytes -
                       (rule.isException ? costs.exceptionBytes : 0);
        share.values += costs.values;
        ++share.sites;
    }
    return share;
}

BlocksFootprint BlocksFile::footprint(const std::vector<Block>& blocks) {
    BlocksFootprint file{.sites = 0, .bytes = frameBytes, .values = 1};
    for (const Block& block : blocks) {
        file += footprint(block);
    }
    return file;
}

std::string BlocksFile::encode(const std::vector<Block>& blocks) {
    return writeJson(halvenmoor::encode(blocks, JsonCodec::reference()), fileForm);
}

std::string BlocksFile::encodeReadable(const std::vector<Block>& blocks) {
    const Json json = halvenmoor::encode(blocks, JsonCodec::reference());
    if (jsonValueCount(json) > readLimits().maxValues) {
        throw JsonError("The blocks hold more than their file may.");
    }
    std::string bytes = writeJson(json, fileForm);
    if (bytes.size() > BlocksLimits::readBytes) {
        throw JsonError("The blocks are larger than their file may be.");
    }
    return bytes;
}

JsonReadLimits BlocksFile::readLimits() {
    return {.maxValues = BlocksLimits::readValues};
}

void BlocksFile::Salvaged::add(const Json& record) {
    try {
        blocks.push_back(halvenmoor::decode<Block>(record, JsonCodec::reference()));
        return;
    } catch (const std::exception&) {
    }
    lossy = true;
    if (auto block = rebuild(record)) {
        blocks.push_back(std::move(*block));
    }
}

std::optional<BlocksFile::Salvaged> BlocksFile::read(const Json& json) {
    if (!json.is_array()) {
        return std::nullopt;
    }
    Salvaged salvaged;
    for (const Json& record : json) {
        salvaged.add(record);
    }
    return salvaged;
}

std::optional<BlocksFile::Salvaged> BlocksFile::readBytes(std::string_view bytes) {
    try {
        return read(parseJson(bytes, readLimits()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

BlocksFile::Salvaged BlocksFile::salvageText(std::string_view bytes) {
    Salvaged salvaged;
    salvaged.lossy = true;
    // However the file is made, reading it costs no more than one the reader
    // takes whole.
    std::size_t valuesLeft = BlocksLimits::readValues;
    std::size_t at = bytes.find_first_not_of(" \t\r\n");
    if (at == std::string_view::npos || bytes[at] != '[') {
        return salvaged;
    }
    ++at;
    while (at < bytes.size()) {
        // One element: up to the comma or bracket that closes it at the
        // array's own depth, strings and their escapes skipped.
        const std::size_t start = at;
        int depth = 0;
        bool inString = false;
        for (; at < bytes.size(); ++at) {
            const char c = bytes[at];
            if (inString) {
                if (c == '\\') {
                    ++at;
                } else if (c == '"') {
                    inString = false;
                }
            } else if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                ++depth;
            } else if ((c == ']' || c == '}') && depth > 0) {
                --depth;
            } else if ((c == ',' || c == ']') && depth == 0) {
                break;
            }
        }
        const std::string_view element = bytes.substr(start, std::min(at, bytes.size()) - start);
        // Only an object with an id or a lock can be kept as a block:
        // anything else is passed over unread, however many there are.
        const std::size_t first = element.find_first_not_of(" \t\r\n");
        const bool mayBeBlock = first != std::string_view::npos && element[first] == '{' &&
                                (element.find("\"id\"") != std::string_view::npos ||
                                 element.find("\"lock\"") != std::string_view::npos);
        if (mayBeBlock) {
            valuesLeft -= std::min(valuesLeft, readElement(element, salvaged, valuesLeft));
        }
        if (at >= bytes.size() || bytes[at] == ']' || valuesLeft == 0) {
            break;
        }
        ++at;
    }
    return salvaged;
}

std::size_t BlocksFile::readElement(std::string_view element, Salvaged& salvaged, std::size_t maxValues) {
    // Text that isn't UTF-8 is read repaired: a site with a replacement
    // character matches nothing, but the block and its lock are kept.
    for (const bool repair : {false, true}) {
        try {
            const Json record =
                parseJson(repair ? repairedUTF8(element) : std::string(element), JsonReadLimits{maxValues});
            salvaged.add(record);
            return jsonValueCount(record);
        } catch (const std::exception&) {
        }
    }
    // What couldn't be read cost at least a value to try.
    return 1;
}

std::vector<Block> BlocksFile::decode(const Json& json) {
    return halvenmoor::decode<std::vector<Block>>(json, JsonCodec::reference());
}

const BlockLock& BlocksFile::unreadableLock() {
    static const BlockLock lock = BlockLock::delay(3600);
    return lock;
}

} // namespace halvenmoor
