#pragma once

#include <filesystem>
#include <memory>

#include <QObject>
#include <QSettings>

#include "HalvenmoorCore/stores/BlocksStore.h"
#include "HalvenmoorCore/support/DamagedFile.h"

namespace halvenmoor {

// "addedSafeSearchBlock" in the user defaults.
class SettingsBlocksDefaults : public BlocksDefaults {
  public:
    explicit SettingsBlocksDefaults(QSettings& defaults) : defaults_(defaults) {}
    bool addedSafeSearchBlock() const override;
    void setAddedSafeSearchBlock() override;

  private:
    QSettings& defaults_;
};

// The app's blocks store: the core store, named in the app language, with
// signals for what the screens show. A damaged copy made anywhere in the
// process (a daemon thread too) reaches the store on the main thread.
class ObservableBlocksStore : public QObject {
    Q_OBJECT

  public:
    // `services` may leave naming empty: the app's text lookup names blocks.
    ObservableBlocksStore(const std::filesystem::path& folder, QSettings& defaults,
                          BlocksStore::Services services = {}, QObject* parent = nullptr);
    ~ObservableBlocksStore() override;

    BlocksStore& store() { return *store_; }
    const BlocksStore& store() const { return *store_; }

    const std::vector<Block>& blocks() const { return store_->blocks(); }
    std::optional<Block> block(const Uuid& id) const { return store_->block(id); }
    bool damagedFileKept() const { return store_->damagedFileKept(); }
    bool saveFailed() const { return store_->saveFailed(); }
    bool save(const Block& block, bool allowLocked, bool allowSiteLock) {
        return store_->save(block, allowLocked, allowSiteLock);
    }
    bool remove(const Uuid& id) { return store_->remove(id); }
    std::optional<BlocksOverflow> overflow(const Block& block) const { return store_->overflow(block); }
    bool held() const { return store_->held(); }
    bool keepReadableBlocks() { return store_->keepReadableBlocks(); }
    void renameGivenBlocks() { store_->renameGivenBlocks(); }

  signals:
    void blocksChanged();
    void damagedFileKeptChanged();
    void saveFailedChanged();
    void heldChanged();

  private:
    SettingsBlocksDefaults defaults_;
    std::unique_ptr<BlocksStore> store_;
    std::unique_ptr<DamagedFileWatch> watch_;
};

} // namespace halvenmoor
