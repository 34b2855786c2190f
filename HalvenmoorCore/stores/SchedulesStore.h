#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/model/Schedule.h"
#include "HalvenmoorCore/stores/SavingStore.h"
#include "HalvenmoorCore/support/LenientArray.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

// The one owner of the user's schedules and of schedules.json. It refuses to
// change or remove an enabled schedule while the settings lock protects the
// schedules, and tells its owner after every accepted change so the daemon
// gets the new list. A file that can't be read whole is replaced by what
// could be read and kept as a damaged copy; when it can't be replaced, the
// store keeps what it read and never writes during this run. Failed writes
// are reported as every store reports them (SavingStore). Main thread only.
class SchedulesStore : public SavingStore<std::vector<Schedule>> {
  public:
    struct Services {
        JsonFileBase::Now now{};     // stamps damaged copies; none: the clock
        JsonFileBase::Pause pause{}; // before the second read; none: a real sleep
    };

    explicit SchedulesStore(const std::filesystem::path& folder);
    SchedulesStore(const std::filesystem::path& folder, Services services);

    const std::vector<Schedule>& schedules() const { return schedules_; }

    // Replaces the stored schedule with the same id in place, or appends;
    // saves and calls onChange. Does nothing while the schedule is protected.
    void upsert(const Schedule& schedule);
    // Removes every schedule with that id; saves and calls onChange, also
    // when none had it. Does nothing while the schedule is protected.
    void remove(const Uuid& id);
    // The settings lock protects schedules now and the stored schedule with
    // that id is enabled.
    bool isProtected(const Uuid& id) const;
    // Writes the file unless read-only; a failure is reported in
    // saveFailed(), and the next accepted change writes the whole list again.
    void save();

    // The file's bytes: a pretty-printed array with sorted keys.
    static std::string encode(const std::vector<Schedule>& schedules);
    // The schedules of a file's bytes, one element at a time; none when the
    // bytes are not a JSON array.
    static std::optional<LenientArray<Schedule>> read(std::string_view bytes);

    // After every accepted change, with the new list.
    std::function<void(const std::vector<Schedule>&)> onChange;
    // Whether the settings lock protects schedules now; false until set.
    std::function<bool()> isLocked;
    // The list changed (observers redraw).
    std::function<void()> onSchedulesChanged;

  private:
    void setSchedules(std::vector<Schedule> schedules);

    std::vector<Schedule> schedules_;
};

} // namespace halvenmoor
