#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/SettingsLock.h"
#include "HalvenmoorCore/stores/SavingStore.h"
#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// The one owner of the settings lock and its file settings-lock.json. The
// open window that a successful unlock grants lives in memory only: every
// start of the app begins with the settings closed.
//
// A file that can't be trusted never weakens the lock: what can't be read
// becomes the blocks store's unreadable lock (a one-hour delay), and a cover
// flag that can't be read becomes true. Such a file is replaced by the
// stronger value and kept as a damaged copy; when it can't be replaced the
// store never writes. Failed writes are reported as every store reports them
// (SavingStore). Not thread-safe: the app's main thread only.
class SettingsLockStore : public SavingStore<SettingsLock> {
  public:
    struct Services {
        JsonFileBase::Now now{};     // stamps damaged copies; none: the clock
        JsonFileBase::Pause pause{}; // before the second read; none: a real sleep
    };

    explicit SettingsLockStore(const std::filesystem::path& folder);
    SettingsLockStore(const std::filesystem::path& folder, Services services);

    const SettingsLock& value() const { return value_; }
    // Tells onValueChanged only when the value differs; writes nothing.
    // False, changing nothing, when it would loosen an engaged lock: another
    // lock in its place, or the cover turned off.
    bool setValue(SettingsLock value);
    std::optional<Date> openUntil() const { return openUntil_; }
    // Tells onOpenUntilChanged only when it differs; never written.
    void setOpenUntil(std::optional<Date> openUntil);

    // A new lock (the cover kept) that closes an open window, saved; false,
    // changing nothing, while the lock it would replace is engaged.
    bool setLock(BlockLock lock);
    // Writes the file (unless read-only) and then calls onChange, written or not.
    void save();

    // The file was found damaged when the store was opened.
    bool foundDamaged() const { return foundDamaged_; }

    // The settings lock dressed as an enabled block named `name`, so that the
    // lock and unlock sheets, which work on blocks, can show and change it.
    // Every call makes a new identifier.
    Block asBlock(const std::string& name) const;

    // The file's bytes for a value: one compact object.
    static std::string encode(const SettingsLock& value);

    // Called after every save(); the app's enforcement pass.
    std::function<void()> onChange;
    // Whether the settings lock holds now and the settings aren't open. It is
    // asked at the moment of each change, so that no screen or sheet opened
    // before the lock began can take it away. False until set.
    std::function<bool()> isEngaged;
    // The observed values changed.
    std::function<void()> onValueChanged;
    std::function<void()> onOpenUntilChanged;

  private:
    void load();

    SettingsLock value_;
    std::optional<Date> openUntil_;
    bool foundDamaged_ = false;
};

} // namespace halvenmoor
