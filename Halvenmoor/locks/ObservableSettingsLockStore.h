#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "HalvenmoorCore/stores/SettingsLockStore.h"

namespace halvenmoor {

// The app's settings lock store: the core store, with signals for what the
// screens show and the settings lock dressed as a block named in the app
// language.
class ObservableSettingsLockStore : public QObject {
    Q_OBJECT

  public:
    explicit ObservableSettingsLockStore(const std::filesystem::path& folder,
                                         SettingsLockStore::Services services = {},
                                         QObject* parent = nullptr);
    ~ObservableSettingsLockStore() override;

    SettingsLockStore& store() { return *store_; }
    const SettingsLockStore& store() const { return *store_; }

    const SettingsLock& value() const { return store_->value(); }
    std::optional<Date> openUntil() const { return store_->openUntil(); }
    void setOpenUntil(std::optional<Date> openUntil) { store_->setOpenUntil(openUntil); }
    // The cover flag changed and saved; false, changing nothing, when the
    // store refuses (turning it off while the settings lock is engaged).
    bool setCoversBlocks(bool covers);
    bool setLock(BlockLock lock) { return store_->setLock(std::move(lock)); }
    bool saveFailed() const { return store_->saveFailed(); }
    // A block named "Settings" in the app language.
    Block asBlock() const;

  signals:
    void valueChanged();
    void openUntilChanged();
    void saveFailedChanged();

  private:
    std::unique_ptr<SettingsLockStore> store_;
};

} // namespace halvenmoor
