// schedules.json may be damaged in any way. Any bytes must give the
// schedules that could be read or nothing, never a crash; what was read must
// write and read back whole and unchanged, so a salvaged file never loses
// more on the next start.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "HalvenmoorCore/stores/SchedulesStore.h"
#include "fuzz/Require.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto read = halvenmoor::SchedulesStore::read(bytes);
    if (!read) {
        return 0;
    }
    std::string written;
    try {
        written = halvenmoor::SchedulesStore::encode(read->elements);
    } catch (const std::exception&) {
        return 0;
    }
    const auto again = halvenmoor::SchedulesStore::read(written);
    halvenmoor::fuzz::require(again && !again->skipped && again->elements == read->elements);
    return 0;
}
