#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/BlocksLimits.h"
#include "HalvenmoorCore/stores/SavingStore.h"

namespace halvenmoor {

// The names the app gives the blocks it makes, in the app language: takes
// the English key ("Deep Work"). The core has no text tables; the app passes
// its lookup.
using BlockNaming = std::function<std::string(std::string_view key)>;

// The hosts of a site category (Presets::domains unless a test gives others).
using PresetDomains = std::function<std::vector<std::string>(PresetID)>;

// The one user default the store reads: the SafeSearch block has been offered
// once on this machine.
class BlocksDefaults {
  public:
    virtual ~BlocksDefaults() = default;
    virtual bool addedSafeSearchBlock() const = 0;
    virtual void setAddedSafeSearchBlock() = 0;
};

// The three blocks of a first run, newly made: "Deep Work", "No Social" and
// "Study", all off, with their categories still as presets.
std::vector<Block> premadeBlocks(const BlockNaming& naming);
// A new block that only turns on strict search results, switched off.
Block safeSearchBlock(const BlockNaming& naming);
// The block with every category but adult turned into plain website rules
// (a host already blocked by a non-exception rule is not added again) and
// removed from its presets; adult stays a preset.
Block expandingPresets(Block block, const PresetDomains& domains);

// The user's blocks and their file blocks.json. Made once by the app; every
// change goes through save() and remove(), which refuse to change a locked
// block, to lock websites in while no browser can block them, and to grow the
// blocks past BlocksLimits, so the file written always reads back. A file
// whose records don't all read whole is replaced by what could be read and
// kept as a damaged copy. A file that can't be read or parsed at all may hold
// locks that no salvage can tell, so it stays as it is: the blocks that could
// be read from it are kept in force and nothing can be changed (held) until
// the user settles it with keepReadableBlocks(); a file that couldn't be
// replaced holds the store the same way. Failed writes are reported as every
// store reports them (SavingStore). Not thread-safe: the app's main thread
// only.
class BlocksStore : public SavingStore<std::vector<Block>> {
  public:
    struct Services {
        BlockNaming naming{};               // none: the English keys themselves
        PresetDomains domains{};            // none: the built-in lists
        BlocksDefaults* defaults = nullptr; // none: no SafeSearch block is offered
        JsonFileBase::Now now{};            // stamps damaged copies; none: the clock
        JsonFileBase::Pause pause{};        // before the second read; none: a real sleep
    };

    BlocksStore(const std::filesystem::path& folder, Services services);

    const std::vector<Block>& blocks() const { return blocks_; }
    // Replaces the list in memory only; tells onBlocksChanged when it differs.
    void setBlocks(std::vector<Block> blocks);
    std::optional<Block> block(const Uuid& id) const;

    // This store found its file damaged, or some file of the process was
    // moved aside as a damaged copy.
    bool damagedFileKept() const { return damagedFileKept_; }
    // Some file of the process was moved aside (the process-wide notice).
    void noteDamagedFile();

    // Inserts or replaces the block by id and writes the file; false (and no
    // change) when refused: the store is held, the stored block is locked
    // and allowLocked is false, refusesSiteLock answers true and
    // allowSiteLock is false, or the blocks would pass their limits.
    bool save(const Block& block, bool allowLocked, bool allowSiteLock);
    // Removes the block and writes the file; false (and no change) when the
    // store is held or the stored block is locked.
    bool remove(const Uuid& id);
    // The limit `block` would pass, saved in place of the stored block of
    // its id, and the room that is left; none when it fits.
    std::optional<BlocksOverflow> overflow(const Block& block) const;

    // Nothing can be changed: the file couldn't be read whole, or not be
    // replaced by what could, and stays as it is.
    bool held() const { return readOnly(); }
    // The user's choice to go on with the blocks that could be read: the
    // file is kept as a damaged copy and they replace it. False, and still
    // held, when that failed.
    bool keepReadableBlocks();
    // Renames the blocks the app made during this run and nobody renamed to
    // their names in the current language (onboarding, language change).
    void renameGivenBlocks();

    // Called after every save, written or not.
    std::function<void(const std::vector<Block>&)> onChange;
    std::function<bool(const Block&)> isLocked = [](const Block&) { return false; };
    std::function<bool(const std::optional<Block>&, const Block&)> refusesSiteLock =
        [](const std::optional<Block>&, const Block&) { return false; };
    // The observed values changed.
    std::function<void()> onBlocksChanged;
    std::function<void()> onDamagedFileKeptChanged;
    // held() turned false.
    std::function<void()> onHeldChanged;

  private:
    void load();
    void write();
    void setDamagedFileKept();

    Services services_;
    std::vector<Block> blocks_;
    bool damagedFileKept_ = false;
    std::map<Uuid, std::string> given_;
};

} // namespace halvenmoor
