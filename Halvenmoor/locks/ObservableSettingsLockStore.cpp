#include "Halvenmoor/locks/ObservableSettingsLockStore.h"

#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

ObservableSettingsLockStore::ObservableSettingsLockStore(const std::filesystem::path& folder,
                                                         SettingsLockStore::Services services,
                                                         QObject* parent)
    : QObject(parent), store_(std::make_unique<SettingsLockStore>(folder, std::move(services))) {
    store_->onValueChanged = [this] { emit valueChanged(); };
    store_->onOpenUntilChanged = [this] { emit openUntilChanged(); };
    store_->onSaveFailedChanged = [this] { emit saveFailedChanged(); };
}

ObservableSettingsLockStore::~ObservableSettingsLockStore() = default;

bool ObservableSettingsLockStore::setCoversBlocks(bool covers) {
    SettingsLock value = store_->value();
    value.coversBlocks = covers;
    if (!store_->setValue(std::move(value))) {
        return false;
    }
    store_->save();
    return true;
}

Block ObservableSettingsLockStore::asBlock() const {
    return store_->asBlock(localized(QStringLiteral("Settings")).toStdString());
}

} // namespace halvenmoor
