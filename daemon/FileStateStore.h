#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "HalvenmoorCore/model/DaemonState.h"
#include "daemon/Clock.h"
#include "daemon/StateStore.h"

namespace halvenmoor {

// Keeps the daemon's state as one JSON file, state.json.
//
// Reading retries once after 100 ms. A file that doesn't decode is salvaged
// key by key, moved aside as "<name>.damaged-<yyyyMMddTHHmmssZ>" (then "-2",
// "-3", ... within one second), and the salvaged state written in its place;
// only the three newest damaged copies stay. Writing goes through a private
// temporary file that is synced and renamed over the old one, so the old
// file survives every failed write and no temporary file is left behind.
class FileStateStore final : public StateStore {
public:
    static constexpr int keptCopies = 3;

    using Pause = std::function<void(std::chrono::microseconds)>;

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
    // Moves the state file aside as a damaged copy and prunes the old ones;
    // false when it could not be moved.
    bool keepDamagedCopy();
    void pruneDamagedCopies(const std::string& keep) const;

    std::string path_;
    std::string folder_;
    std::string fileName_;
    std::shared_ptr<Clock> clock_;
    Pause pause_;
};

} // namespace halvenmoor
