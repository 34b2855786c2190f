#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <utility>

#include "HalvenmoorCore/support/JsonFileStore.h"

namespace halvenmoor {

// What every store that keeps the user's data shares: its one JSON file
// (read, damaged and written as JsonFileStore says) and the record of
// whether the last write reached the disk.
//
// A failed write keeps the value in memory and says so in saveFailed() until
// a later write succeeds; the store's next write writes the whole value
// again. A store whose damaged file couldn't be moved aside never writes
// over it, so for it every write has failed, from the moment it was opened.
// Not thread-safe: the app's main thread only.
template <class Value> class SavingStore {
  public:
    using Codec = typename JsonFileStore<Value>::Codec;

    // The last write failed, or the store may not write at all.
    bool saveFailed() const { return saveFailed_; }
    // A damaged file could not be moved aside: nothing is written this run.
    bool readOnly() const { return file_.readOnly(); }
    const std::filesystem::path& url() const { return file_.path(); }

    // saveFailed() changed.
    std::function<void()> onSaveFailedChanged;

  protected:
    // `now` stamps damaged copies (none: the clock); `pause` waits before
    // the second read (none: a real sleep).
    SavingStore(std::filesystem::path file, Codec codec, JsonFileBase::Now now, JsonFileBase::Pause pause,
                JsonFileOptions options = {})
        : file_(std::move(file), std::move(codec), std::move(now), std::move(pause), options) {}
    ~SavingStore() = default;

    // Reads the file; never throws. A store left read-only by a damaged file
    // starts with its saves failed.
    StoreLoad<Value> loadFile() {
        StoreLoad<Value> loaded = file_.load();
        setSaveFailed(file_.readOnly());
        return loaded;
    }

    // Writes `value` over the file unless the store is read-only; true when
    // it was written.
    bool writeFile(const Value& value) {
        if (file_.readOnly()) {
            setSaveFailed(true);
            return false;
        }
        try {
            file_.save(value);
        } catch (const std::exception&) {
            setSaveFailed(true);
            return false;
        }
        setSaveFailed(false);
        return true;
    }

    // Puts `value` in the place of a file the load held unwritten, keeping
    // a copy of the file; true when the store may write again.
    bool settleFile(const Value& value) {
        if (!file_.settle(value)) {
            return false;
        }
        setSaveFailed(false);
        return true;
    }

  private:
    void setSaveFailed(bool failed) {
        if (saveFailed_ == failed) {
            return;
        }
        saveFailed_ = failed;
        if (onSaveFailedChanged) {
            onSaveFailedChanged();
        }
    }

    JsonFileStore<Value> file_;
    bool saveFailed_ = false;
};

} // namespace halvenmoor
