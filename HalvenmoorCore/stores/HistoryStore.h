#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "HalvenmoorCore/model/SessionRecord.h"
#include "HalvenmoorCore/stores/SavingStore.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Date.h"

namespace halvenmoor {

// Every finished session, for good, in history.json: a compact JSON array of
// records with whole-second UTC dates. The daemon keeps only its newest
// records; this is the long-lived copy, fed with the daemon's list on every
// poll. Records are kept in start order (stable), also right after loading,
// without rewriting the file for that alone. A file that can't be read whole
// is replaced by what could be read and kept as a damaged copy; when it can't
// be replaced the store never writes. A failed write is reported as every
// store reports it (SavingStore), and the next append tries again even when
// nothing new came. Not thread-safe: the app's main thread only.
class HistoryStore : public SavingStore<std::vector<SessionRecord>> {
  public:
    struct Services {
        JsonFileBase::Now now{};     // stamps damaged copies; none: the clock
        JsonFileBase::Pause pause{}; // before the second read; none: a real sleep
    };

    explicit HistoryStore(const std::filesystem::path& folder);
    HistoryStore(const std::filesystem::path& folder, Services services);

    const std::vector<SessionRecord>& records() const { return records_; }

    // Adds the records whose id isn't stored yet, keeps start order and
    // writes the file; nothing is written when nothing was added and the
    // last write succeeded.
    void append(const std::vector<SessionRecord>& records);

    // Seconds of the sessions that ended on `now`'s day in `calendar`, each
    // counted whole.
    double focusedSecondsToday(const Calendar& calendar, Date now) const;

    std::function<void()> onRecordsChanged;

  private:
    void load();

    std::vector<SessionRecord> records_;
};

// The canonical bytes of a history file: a compact array, ISO 8601 dates.
std::string encodeHistory(const std::vector<SessionRecord>& records);

} // namespace halvenmoor
