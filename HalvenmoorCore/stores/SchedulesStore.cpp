#include "HalvenmoorCore/stores/SchedulesStore.h"

#include <algorithm>
#include <exception>

namespace halvenmoor {

namespace {

SavingStore<std::vector<Schedule>>::Codec schedulesCodec() {
    return {
        .encode = [](const std::vector<Schedule>& schedules) { return SchedulesStore::encode(schedules); },
        .decode =
            [](const Json& json) { return decode<std::vector<Schedule>>(json, JsonCodec::reference()); },
        .salvage =
            [](const Json& json) {
                // Not an array, or not even read: nothing is kept, and an
                // empty list takes the file's place.
                auto kept = decodeLenientArray<Schedule>(json, JsonCodec::reference());
                return std::optional<std::vector<Schedule>>(kept ? std::move(kept->elements)
                                                                 : std::vector<Schedule>{});
            },
    };
}

} // namespace

SchedulesStore::SchedulesStore(const std::filesystem::path& folder) : SchedulesStore(folder, Services()) {}

SchedulesStore::SchedulesStore(const std::filesystem::path& folder, Services services)
    : SavingStore(folder / "schedules.json", schedulesCodec(), std::move(services.now),
                  std::move(services.pause)) {
    schedules_ = loadFile().value.value_or(std::vector<Schedule>{});
}

std::string SchedulesStore::encode(const std::vector<Schedule>& schedules) {
    return writeJson(halvenmoor::encode(schedules, JsonCodec::reference()),
                     JsonWriteOptions{.sortKeys = true, .pretty = true});
}

std::optional<LenientArray<Schedule>> SchedulesStore::read(std::string_view bytes) {
    Json json;
    try {
        json = parseJson(bytes, savedFileLimits);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return decodeLenientArray<Schedule>(json, JsonCodec::reference());
}

bool SchedulesStore::isProtected(const Uuid& id) const {
    if (!isLocked || !isLocked()) {
        return false;
    }
    return std::any_of(schedules_.begin(), schedules_.end(),
                       [&](const Schedule& schedule) { return schedule.id == id && schedule.enabled; });
}

void SchedulesStore::upsert(const Schedule& schedule) {
    if (isProtected(schedule.id)) {
        return;
    }
    std::vector<Schedule> next = schedules_;
    const auto found = std::find_if(next.begin(), next.end(),
                                    [&](const Schedule& stored) { return stored.id == schedule.id; });
    if (found != next.end()) {
        *found = schedule;
    } else {
        next.push_back(schedule);
    }
    setSchedules(std::move(next));
    save();
    if (onChange) {
        onChange(schedules_);
    }
}

void SchedulesStore::remove(const Uuid& id) {
    if (isProtected(id)) {
        return;
    }
    std::vector<Schedule> next = schedules_;
    std::erase_if(next, [&](const Schedule& stored) { return stored.id == id; });
    setSchedules(std::move(next));
    save();
    if (onChange) {
        onChange(schedules_);
    }
}

void SchedulesStore::save() {
    // The list in memory and the daemon hold the change even when unwritten.
    writeFile(schedules_);
}

void SchedulesStore::setSchedules(std::vector<Schedule> schedules) {
    const bool changed = schedules != schedules_;
    schedules_ = std::move(schedules);
    if (changed && onSchedulesChanged) {
        onSchedulesChanged();
    }
}

} // namespace halvenmoor
