#include "daemon/FileStateStore.h"

#include <utility>

#include "HalvenmoorCore/model/StateCodec.h"
#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/support/DamagedFile.h"
#include "daemon/SalvagedState.h"

namespace halvenmoor {

namespace {

JsonFileStore<DaemonState>::Codec stateCodec() {
    return {
        .encode = [](const DaemonState& state) { return StateCodec::encode(state); },
        .decode = [](const Json& json) { return decode<DaemonState>(json, StateCodec::jsonCodec()); },
        .salvage =
            [](const Json& json) {
                auto salvaged = SalvagedState::read(json);
                return salvaged ? std::optional<DaemonState>(std::move(salvaged->state)) : std::nullopt;
            },
    };
}

JsonFileOptions stateFileOptions() {
    JsonFileOptions options;
    options.sizeLimit = SalvagedState::maxBytes();
    options.readLimits = SalvagedState::readLimits();
    return options;
}

} // namespace

FileStateStore::FileStateStore(std::string path, std::shared_ptr<Clock> clock, Pause pause)
    : path_(std::move(path)), clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      file_(
          path_, stateCodec(), [clock = clock_] { return clock->now(); }, std::move(pause),
          stateFileOptions()) {}

std::string FileStateStore::damagedStamp(Date moment) {
    return halvenmoor::damagedStamp(moment);
}

std::optional<DaemonState> FileStateStore::load() {
    return file_.load().value;
}

void FileStateStore::save(const DaemonState& state) {
    file_.save(state);
}

void FileStateStore::purge() {
    file_.purge();
}

} // namespace halvenmoor
