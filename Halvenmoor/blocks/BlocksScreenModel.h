#pragma once

#include <functional>
#include <optional>

#include "Halvenmoor/blocks/BlockRowLook.h"
#include "HalvenmoorCore/model/Block.h"

class QWidget;

namespace halvenmoor {

class ObservableBlocksStore;

// What the blocks screen needs of the rest of the app. A sheet left unset
// is not opened.
struct BlocksServices {
    ObservableBlocksStore* store = nullptr;
    std::function<bool(const Block&)> isBlockLocked{};
    std::function<bool(const std::optional<Block>&, const Block&)> refusesSiteLock{};
    // The block of the running session, if any.
    std::function<std::optional<Uuid>()> sessionBlock{};
    // The block is on and its place rule applies where the machine is.
    std::function<bool(const Block&)> isEnforced{};
    // The blocker checked the browsers, has site rules, and none is connected.
    std::function<bool()> websitesExposed{};
    // The settings lock covers blocks and holds now.
    std::function<bool()> settingsCoverEngaged{};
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
    void remove(const Uuid& id);

  private:
    void unlock(const Block& block, std::function<void()> then);

    BlocksServices services_;
};

} // namespace halvenmoor
