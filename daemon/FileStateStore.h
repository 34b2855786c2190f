#pragma once

#include <memory>
#include <optional>
#include <string>

#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/support/JsonFileStore.h"
#include "daemon/StateStore.h"

namespace halvenmoor {

// Keeps the daemon's state as one JSON file, state.json, through the shared
// JSON file store (HalvenmoorCore/support/JsonFileStore.h): read with a size
// cap and one retry after 100 ms; a file that doesn't decode is salvaged key
// by key, the salvaged state takes its place and it is kept as
// "<name>.damaged-<yyyyMMddTHHmmssZ>" (then "-2", "-3", ... within one
// second), the file never missing meanwhile; one that can't be salvaged at
// all is moved aside; only the three newest damaged copies stay. Writing goes
// through a private temporary file that is synced and renamed over the old
// one, so the old file survives every failed write and no temporary file is
// left behind; temporary files of a write that was killed are removed when
// the store is made.
class FileStateStore final : public StateStore {
  public:
    static constexpr int keptCopies = static_cast<int>(keptDamagedCopies);

    using Pause = JsonFileBase::Pause;

    // `clock` stamps damaged copies (the system clock when null); `pause`
    // waits before the second read (a real sleep when empty).
    explicit FileStateStore(std::string path, std::shared_ptr<Clock> clock = nullptr, Pause pause = {});

    const std::string& path() const { return path_; }

    // Never throws: a missing or unreadable file gives nothing, a damaged
    // one what could be salvaged.
    std::optional<DaemonState> load() override;
    // Throws std::system_error: the folder's creation error; EIO when the
    // temporary file can't be made; the rename's error. JsonError when the
    // state can't be written as JSON. The old file is untouched in every case.
    void save(const DaemonState& state) override;
    // Removes the state file, and its folder when nothing else is left in
    // it. Never throws.
    void purge() override;

    // The stamp of a damaged copy made at `moment`: 20261215T093005Z.
    static std::string damagedStamp(Date moment);

  private:
    std::string path_;
    std::shared_ptr<Clock> clock_;
    JsonFileStore<DaemonState> file_;
};

} // namespace halvenmoor
