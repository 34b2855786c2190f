#include "HalvenmoorCore/stores/SettingsLockStore.h"

#include <exception>

#include "HalvenmoorCore/stores/BlocksFile.h"

namespace halvenmoor {

namespace {

// What can be kept of a file that doesn't decode whole: each key on its own,
// and what can't be read is the stronger choice.
SettingsLock salvaged(const Json& json) {
    SettingsLock value{.lock = BlocksFile::unreadableLock(), .coversBlocks = true};
    if (!json.is_object()) {
        return value;
    }
    if (const auto lock = json.find("lock"); lock != json.end()) {
        try {
            value.lock = decode<BlockLock>(*lock, JsonCodec::reference());
        } catch (const std::exception&) {
        }
    }
    if (const auto covers = json.find("coversBlocks"); covers != json.end() && covers->is_boolean()) {
        value.coversBlocks = covers->get<bool>();
    }
    return value;
}

SavingStore<SettingsLock>::Codec settingsLockCodec() {
    return {
        .encode = [](const SettingsLock& value) { return SettingsLockStore::encode(value); },
        .decode = [](const Json& json) { return decode<SettingsLock>(json, JsonCodec::reference()); },
        .salvage = [](const Json& json) { return std::optional<SettingsLock>(salvaged(json)); },
    };
}

} // namespace

SettingsLockStore::SettingsLockStore(const std::filesystem::path& folder)
    : SettingsLockStore(folder, Services()) {}

SettingsLockStore::SettingsLockStore(const std::filesystem::path& folder, Services services)
    : SavingStore(folder / "settings-lock.json", settingsLockCodec(), std::move(services.now),
                  std::move(services.pause)) {
    load();
}

std::string SettingsLockStore::encode(const SettingsLock& value) {
    return writeJson(halvenmoor::encode(value, JsonCodec::reference()));
}

void SettingsLockStore::load() {
    StoreLoad<SettingsLock> loaded = loadFile();
    if (!loaded.damaged) {
        value_ = loaded.value.value_or(SettingsLock{});
        return;
    }
    // What could be salvaged (from nothing: the unreadable lock, covering
    // blocks) has replaced the file, or the store went read-only with it.
    foundDamaged_ = true;
    value_ = loaded.value.value_or(salvaged(Json()));
}

bool SettingsLockStore::setValue(SettingsLock value) {
    const bool loosens = value.lock != value_.lock || (value_.coversBlocks && !value.coversBlocks);
    if (loosens && isEngaged && isEngaged()) {
        return false;
    }
    const bool changed = value != value_;
    value_ = std::move(value);
    if (changed && onValueChanged) {
        onValueChanged();
    }
    return true;
}

void SettingsLockStore::setOpenUntil(std::optional<Date> openUntil) {
    const bool changed = openUntil != openUntil_;
    openUntil_ = openUntil;
    if (changed && onOpenUntilChanged) {
        onOpenUntilChanged();
    }
}

bool SettingsLockStore::setLock(BlockLock lock) {
    SettingsLock value = value_;
    value.lock = std::move(lock);
    if (!setValue(std::move(value))) {
        return false;
    }
    setOpenUntil(std::nullopt);
    save();
    return true;
}

void SettingsLockStore::save() {
    // A lock that wasn't written still holds in memory for this run.
    writeFile(value_);
    if (onChange) {
        onChange();
    }
}

Block SettingsLockStore::asBlock(const std::string& name) const {
    Block block;
    block.id = Uuid::random();
    block.name = name;
    block.icon = "lock";
    block.isEnabled = true;
    block.lock = value_.lock;
    return block;
}

} // namespace halvenmoor
