#pragma once

#include <functional>
#include <optional>

#include "Halvenmoor/blocks/BlockRowLook.h"
#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/LockQuestions.h"

class QWidget;

namespace halvenmoor {

class ObservableBlocksStore;

// What the blocks screen needs of the rest of the app. A sheet left unset
// is not opened.
struct BlocksServices {
    ObservableBlocksStore* store = nullptr;
    // Whether a block is locked, enforced or in the running session, and
    // whether the settings lock covers it; none: nothing is locked.
    const LockQuestions* locks = nullptr;
    std::function<void(const Block&, bool isNew)> openEditor{};
    std::function<void(const Block&)> openLockSheet{};
    // The block's own unlock sheet (unlock to switch it off).
    std::function<void(const Block&)> openUnlockSheet{};
    // The settings unlock on behalf of a block; `closed` runs when the sheet
    // closes, however it closes.
    std::function<void(const Block&, std::function<void()> closed)> openSettingsUnlock{};
    // A control shown in every row under its lock control (the timed opens),
    // made once per row and shown each block the row comes to hold.
    std::function<QWidget*(const Block&)> makeRowAccessory{};
    std::function<void(QWidget* accessory, const Block&)> showRowAccessory{};
};

// The decisions of the blocks screen, apart from drawing: the flags of each
// row and what switching, the lock control and deleting do.
class BlocksScreenModel {
  public:
    explicit BlocksScreenModel(BlocksServices services) : services_(std::move(services)) {}

    const BlocksServices& services() const { return services_; }

    BlockRowFlags flags(const Block& block) const;

    // A new, unsaved block for the editor.
    static Block newBlock();
    void openNew();
    void open(const Block& block);
    // Switch a block on or off. Returns true when the screen must say that a
    // browser has to be connected first (nothing was saved).
    bool setEnabled(const Uuid& id, bool on);
    void lockTapped(const Uuid& id);
    // Deletes the block; false when the store keeps it, locked.
    bool remove(const Uuid& id);
    // The stored block with that id is locked now.
    bool isLocked(const Uuid& id) const;

  private:
    void unlock(const Block& block, std::function<void()> then);
    bool blockLocked(const Block& block) const;
    bool coverEngaged() const;

    BlocksServices services_;
};

} // namespace halvenmoor
