#include "HalvenmoorCore/stores/HistoryStore.h"

#include <algorithm>
#include <exception>
#include <set>

namespace halvenmoor {

namespace {

std::vector<SessionRecord> decodeWhole(const Json& json) {
    if (!json.is_array()) {
        throwTypeMismatch("array", json);
    }
    std::vector<SessionRecord> records;
    records.reserve(json.size());
    for (const Json& element : json) {
        records.push_back(decode<SessionRecord>(element, JsonCodec::iso()));
    }
    return records;
}

// The elements that read as records, in file order; a file that isn't an
// array (or wasn't read) keeps nothing and an empty history takes its place.
std::vector<SessionRecord> salvage(const Json& json) {
    std::vector<SessionRecord> records;
    if (!json.is_array()) {
        return records;
    }
    for (const Json& element : json) {
        try {
            records.push_back(decode<SessionRecord>(element, JsonCodec::iso()));
        } catch (const std::exception&) {
            // Dropped; the whole old file stays in the damaged copy.
        }
    }
    return records;
}

SavingStore<std::vector<SessionRecord>>::Codec historyCodec() {
    return {
        .encode = [](const std::vector<SessionRecord>& records) { return encodeHistory(records); },
        .decode = [](const Json& json) { return decodeWhole(json); },
        .salvage = [](const Json& json) { return std::optional(salvage(json)); },
    };
}

void sortByStart(std::vector<SessionRecord>& records) {
    std::stable_sort(records.begin(), records.end(), [](const SessionRecord& a, const SessionRecord& b) {
        return a.startedAt < b.startedAt;
    });
}

} // namespace

std::string encodeHistory(const std::vector<SessionRecord>& records) {
    Json array = Json::array();
    for (const SessionRecord& record : records) {
        array.push_back(encode(record, JsonCodec::iso()));
    }
    return writeJson(array);
}

HistoryStore::HistoryStore(const std::filesystem::path& folder) : HistoryStore(folder, Services()) {}

HistoryStore::HistoryStore(const std::filesystem::path& folder, Services services)
    : SavingStore(folder / "history.json", historyCodec(), std::move(services.now),
                  std::move(services.pause)) {
    load();
}

void HistoryStore::load() {
    // A damaged file that couldn't be replaced keeps the records in memory alone.
    records_ = loadFile().value.value_or(std::vector<SessionRecord>{});
    // Readers count on start order; a file written by hand or by an older
    // version may hold another. Sorting in memory changes nothing on disk.
    sortByStart(records_);
}

void HistoryStore::append(const std::vector<SessionRecord>& records) {
    std::set<Uuid> stored;
    for (const SessionRecord& record : records_) {
        stored.insert(record.id);
    }
    bool added = false;
    for (const SessionRecord& record : records) {
        if (stored.insert(record.id).second) {
            records_.push_back(record);
            added = true;
        }
    }
    if (added) {
        sortByStart(records_);
        if (onRecordsChanged) {
            onRecordsChanged();
        }
    }
    // A write that failed is tried again at every append until one succeeds,
    // so the file catches up without waiting for the next finished session.
    if (added || (saveFailed() && !readOnly())) {
        writeFile(records_);
    }
}

double HistoryStore::focusedSecondsToday(const Calendar& calendar, Date now) const {
    double total = 0;
    for (const SessionRecord& record : records_) {
        if (calendar.isSameDay(record.endedAt, now)) {
            total += record.endedAt - record.startedAt;
        }
    }
    return total;
}

} // namespace halvenmoor
