#include "HalvenmoorCore/stores/BlocksStore.h"

#include <algorithm>
#include <sys/stat.h>

#include "HalvenmoorCore/model/BlocksLimits.h"
#include "HalvenmoorCore/stores/BlocksFile.h"
#include "HalvenmoorCore/support/DamagedFile.h"
#include "HalvenmoorCore/support/PrivateFolder.h"
#include "HalvenmoorCore/web/Presets.h"

namespace halvenmoor {

namespace {

std::string englishKey(std::string_view key) {
    return std::string(key);
}

Block madeBlock(std::string name, std::string icon) {
    Block block;
    block.id = Uuid::random();
    block.name = std::move(name);
    block.icon = std::move(icon);
    return block;
}

SavingStore<std::vector<Block>>::Codec blocksCodec() {
    return {
        // The last guard of the limits: never a file the reader would refuse.
        .encode = [](const std::vector<Block>& blocks) { return BlocksFile::encodeReadable(blocks); },
        .decode = [](const Json& json) { return BlocksFile::decode(json); },
        .salvage =
            [](const Json& json) {
                // Not an array at all: nothing is kept, and an empty list
                // takes its place (never a first start's blocks).
                auto salvaged = BlocksFile::read(json);
                return std::optional<std::vector<Block>>(salvaged ? std::move(salvaged->blocks)
                                                                  : std::vector<Block>{});
            },
        // Not JSON at all, or not readable: whatever it held may have been
        // locked, so the file stays as it is and the blocks that can be
        // read are kept in force.
        .hold =
            [](const std::optional<std::string>& bytes) {
                return bytes ? BlocksFile::salvageText(*bytes).blocks : std::vector<Block>{};
            },
    };
}

// Whether expandingPresets changes the block: a category other than adult
// is still one of its presets.
bool hasListedPresets(const Block& block) {
    return std::any_of(allPresetIDs.begin(), allPresetIDs.end(), [&](PresetID preset) {
        return preset != PresetID::adult && block.presets.contains(preset);
    });
}

// Expands the categories still stored as presets, in place and only in the
// blocks that hold them: a copy of every block to compare with would cost
// the size of a block of hundreds of thousands of sites at every start.
// True when a block changed.
bool expandListedPresets(std::vector<Block>& blocks, const PresetDomains& domains) {
    bool expanded = false;
    for (Block& block : blocks) {
        if (hasListedPresets(block)) {
            block = expandingPresets(std::move(block), domains);
            expanded = true;
        }
    }
    return expanded;
}

JsonFileOptions blocksFileOptions() {
    JsonFileOptions options;
    options.sizeLimit = BlocksLimits::readBytes;
    options.readLimits = BlocksFile::readLimits();
    return options;
}

} // namespace

std::vector<Block> premadeBlocks(const BlockNaming& naming) {
    const BlockNaming& name = naming ? naming : BlockNaming(englishKey);
    Block deepWork = madeBlock(name("Deep Work"), "block-deepwork");
    deepWork.presets = {PresetID::social, PresetID::video, PresetID::news};
    Block noSocial = madeBlock(name("No Social"), "block-nosocial");
    noSocial.presets = {PresetID::social};
    Block study = madeBlock(name("Study"), "block-study");
    study.presets = {PresetID::social, PresetID::video, PresetID::games};
    return {std::move(deepWork), std::move(noSocial), std::move(study)};
}

Block safeSearchBlock(const BlockNaming& naming) {
    Block block = madeBlock(naming ? naming("SafeSearch") : englishKey("SafeSearch"), "block-safesearch");
    block.safeSearch = true;
    return block;
}

Block expandingPresets(Block block, const PresetDomains& domains) {
    for (const PresetID preset : allPresetIDs) {
        if (preset == PresetID::adult || !block.presets.contains(preset)) {
            continue;
        }
        for (const std::string& host : domains ? domains(preset) : Presets::domains(preset)) {
            const bool blocked =
                std::any_of(block.websites.begin(), block.websites.end(), [&](const WebsiteRule& rule) {
                    return rule.pattern == host && !rule.isException;
                });
            if (!blocked) {
                block.websites.push_back(WebsiteRule{host, false});
            }
        }
        block.presets.erase(preset);
    }
    return block;
}

BlocksStore::BlocksStore(const std::filesystem::path& folder, Services services)
    : SavingStore(folder / "blocks.json", blocksCodec(), services.now, services.pause, blocksFileOptions()),
      services_(std::move(services)) {
    // The folder holds the user's rules: nobody else may look in.
    (void)makePrivateFolder(folder);
    ::chmod(folder.c_str(), 0700);
    damagedFileKept_ = anyDamagedFileKept();
    load();
}

void BlocksStore::load() {
    StoreLoad<std::vector<Block>> loaded = loadFile();
    if (loaded.held) {
        // Enforced as they were read, categories and all, but nothing is
        // written: the next start reads the same file.
        setDamagedFileKept();
        blocks_ = std::move(loaded.value).value_or(std::vector<Block>{});
        expandListedPresets(blocks_, services_.domains);
        return;
    }
    if (loaded.damaged) {
        // What was kept has replaced the file or, when it couldn't, the
        // store went read-only and the blocks live in memory alone.
        setDamagedFileKept();
        blocks_ = loaded.value.value_or(std::vector<Block>{});
    } else if (loaded.value) {
        blocks_ = std::move(*loaded.value);
    } else {
        blocks_ = premadeBlocks(services_.naming);
        for (const Block& block : blocks_) {
            given_[block.id] = block.name;
        }
        write();
    }

    if (expandListedPresets(blocks_, services_.domains)) {
        write();
    }

    if (services_.defaults != nullptr && !services_.defaults->addedSafeSearchBlock()) {
        services_.defaults->setAddedSafeSearchBlock();
        const bool hasSafeSearch =
            std::any_of(blocks_.begin(), blocks_.end(), [](const Block& block) { return block.safeSearch; });
        if (!hasSafeSearch) {
            Block added = safeSearchBlock(services_.naming);
            if (!given_.empty()) {
                given_[added.id] = added.name;
            }
            blocks_.push_back(std::move(added));
            write();
        }
    }
}

void BlocksStore::setBlocks(std::vector<Block> blocks) {
    if (blocks == blocks_) {
        blocks_ = std::move(blocks);
        return;
    }
    blocks_ = std::move(blocks);
    if (onBlocksChanged) {
        onBlocksChanged();
    }
}

std::optional<Block> BlocksStore::block(const Uuid& id) const {
    const auto found =
        std::find_if(blocks_.begin(), blocks_.end(), [&](const Block& block) { return block.id == id; });
    return found == blocks_.end() ? std::nullopt : std::optional<Block>(*found);
}

void BlocksStore::noteDamagedFile() {
    setDamagedFileKept();
}

void BlocksStore::setDamagedFileKept() {
    if (damagedFileKept_) {
        return;
    }
    damagedFileKept_ = true;
    if (onDamagedFileKeptChanged) {
        onDamagedFileKeptChanged();
    }
}

void BlocksStore::write() {
    writeFile(blocks_);
    if (onChange) {
        onChange(blocks_);
    }
}

std::optional<BlocksOverflow> BlocksStore::overflow(const Block& block) const {
    // Each stored block measured once; the first of the block's id is the
    // one save() replaces.
    BlocksFootprint now = BlocksFile::footprint(std::vector<Block>{});
    BlocksFootprint proposed = now;
    bool replaced = false;
    for (const Block& stored : blocks_) {
        const BlocksFootprint share = BlocksFile::footprint(stored);
        now += share;
        if (!replaced && stored.id == block.id) {
            replaced = true;
        } else {
            proposed += share;
        }
    }
    proposed += BlocksFile::footprint(block);
    return BlocksLimits::overflow(now, proposed);
}

bool BlocksStore::keepReadableBlocks() {
    if (!held()) {
        return true;
    }
    if (!settleFile(blocks_)) {
        return false;
    }
    if (onHeldChanged) {
        onHeldChanged();
    }
    return true;
}

bool BlocksStore::save(const Block& block, bool allowLocked, bool allowSiteLock) {
    // The block is changed in place: a copy of the whole list would cost
    // the size of every block for a change of one.
    const auto found = std::find_if(blocks_.begin(), blocks_.end(),
                                    [&](const Block& stored) { return stored.id == block.id; });
    const bool stored = found != blocks_.end();
    if (held()) {
        return false;
    }
    if (!allowLocked && stored && isLocked(*found)) {
        return false;
    }
    if (!allowSiteLock && refusesSiteLock(stored ? std::optional<Block>(*found) : std::nullopt, block)) {
        return false;
    }
    if (overflow(block)) {
        return false;
    }
    bool changed = true;
    if (!stored) {
        blocks_.push_back(block);
    } else if (*found != block) {
        *found = block;
    } else {
        changed = false;
    }
    if (changed && onBlocksChanged) {
        onBlocksChanged();
    }
    write();
    return true;
}

bool BlocksStore::remove(const Uuid& id) {
    if (held()) {
        return false;
    }
    // Looked at and removed in place: copies of the list, or of the block,
    // would cost the size of a block of hundreds of thousands of sites.
    const auto matches = [&](const Block& block) { return block.id == id; };
    if (const auto old = std::find_if(blocks_.begin(), blocks_.end(), matches);
        old != blocks_.end() && isLocked(*old)) {
        return false;
    }
    if (std::erase_if(blocks_, matches) > 0 && onBlocksChanged) {
        onBlocksChanged();
    }
    write();
    return true;
}

void BlocksStore::renameGivenBlocks() {
    if (held()) {
        return;
    }
    std::map<std::string, std::string> nameByIcon;
    std::vector<Block> kinds = premadeBlocks(services_.naming);
    kinds.push_back(safeSearchBlock(services_.naming));
    for (const Block& kind : kinds) {
        nameByIcon[kind.icon] = kind.name;
    }
    std::vector<Block> renamed = blocks_;
    bool changed = false;
    for (Block& block : renamed) {
        const auto given = given_.find(block.id);
        if (given == given_.end() || given->second != block.name || isLocked(block)) {
            continue;
        }
        const auto name = nameByIcon.find(block.icon);
        if (name != nameByIcon.end() && name->second != block.name) {
            block.name = name->second;
            given->second = name->second;
            changed = true;
        }
    }
    if (changed) {
        setBlocks(std::move(renamed));
        write();
    }
}

} // namespace halvenmoor
