#pragma once

// The block editor's services over a store in memory: blocks in order, which
// of them are locked, the settings lock, the running session's block and a
// record of what the editor saved and deleted. The store refuses a locked
// block's save unless the caller allows it, as the real one does.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Halvenmoor/blocks/BlockEditorServices.h"
#include "HalvenmoorCore/model/Block.h"
#include "tests/support/FakeLockQuestions.h"

namespace halvenmoor::testing {

struct EditorWorld {
    std::vector<Block> blocks;
    std::set<Uuid> locked;
    std::optional<SettingsLock> settingsLock;
    bool settingsEngaged = false;
    bool siteLockRefused = false;
    std::optional<Uuid> runningBlock;
    std::set<std::string> unclosable; // apps the daemon never closes
    std::vector<AppChoice> installed;
    std::optional<BlocksOverflow> overflow; // what the store's limits answer
    bool held = false;                      // the blocks file couldn't be read whole

    struct Saved {
        Block block;
        bool allowLocked;
        bool allowSiteLock;
    };
    std::vector<Saved> saves;
    std::vector<Uuid> deletes;
    std::vector<std::optional<Block>> siteLockQuestions; // the `from` of each question
    std::vector<Uuid> unlockedBlocks;
    std::vector<QString> unlockedSettings;
    FakeLockQuestions locks;

    Block* find(const Uuid& id) {
        for (auto& block : blocks) {
            if (block.id == id) {
                return &block;
            }
        }
        return nullptr;
    }

    BlockEditorServices services() {
        BlockEditorServices s;
        s.storedBlock = [this](const Uuid& id) -> std::optional<Block> {
            if (Block* block = find(id)) {
                return *block;
            }
            return std::nullopt;
        };
        s.save = [this](const Block& block, bool allowLocked, bool allowSiteLock) {
            saves.push_back({block, allowLocked, allowSiteLock});
            Block* old = find(block.id);
            if (old && locked.count(block.id) != 0 && !allowLocked) {
                return false;
            }
            if (old) {
                *old = block;
            } else {
                blocks.push_back(block);
            }
            return true;
        };
        s.remove = [this](const Uuid& id) {
            deletes.push_back(id);
            if (locked.count(id) != 0) {
                return false;
            }
            std::erase_if(blocks, [&](const Block& block) { return block.id == id; });
            return true;
        };
        s.blocks = [this]() -> const std::vector<Block>& { return blocks; };
        s.overflow = [this](const Block&) { return overflow; };
        s.held = [this] { return held; };
        locks.blockLocked = [this](const Block& block) {
            return block.isEnabled && (locked.count(block.id) != 0 ||
                                       (settingsLock && settingsLock->coversBlocks && settingsEngaged));
        };
        locks.siteLockRefused = [this](const std::optional<Block>& from, const Block&) {
            siteLockQuestions.push_back(from);
            return siteLockRefused;
        };
        locks.settingsLockEngaged = [this] { return settingsEngaged; };
        locks.bootIDIs = [] { return std::optional<std::string>("boot-1"); };
        locks.time = Date{800000000};
        locks.sessionBlock = [this] { return runningBlock; };
        s.locks = &locks;
        s.settingsLock = [this] { return settingsLock; };
        s.canClose = [this](std::string_view id) { return unclosable.count(std::string(id)) == 0; };
        s.installedApps = [this] { return installed; };
        s.unlockBlock = [this](const Block& block, QWidget*) { unlockedBlocks.push_back(block.id); };
        s.unlockSettings = [this](const QString& name, QWidget*) { unlockedSettings.push_back(name); };
        return s;
    }
};

// A block that is on, with two websites, an exception, an app and the adult
// category.
inline Block sampleStoredBlock(const char* name = "Focus") {
    Block block;
    block.id = Uuid::random();
    block.name = name;
    block.websites = {{"a.com", false}, {"b.com", false}, {"open.a.com", true}};
    block.apps = {{"org.example.Chat", "Chat", std::string("/apps/chat.desktop")}};
    block.presets = {PresetID::adult};
    block.isEnabled = true;
    block.lock = BlockLock::timer(Date{900000000});
    return block;
}

} // namespace halvenmoor::testing
