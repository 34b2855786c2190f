// blocks.json may be damaged in any way. Any bytes must give the blocks that
// could be kept or nothing, never a crash; what was kept must write and read
// back whole and unchanged, so a salvaged file never loses more on the next
// start.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "HalvenmoorCore/stores/BlocksFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto read = halvenmoor::BlocksFile::readBytes(bytes);
    if (!read) {
        return 0;
    }
    std::string written;
    try {
        written = halvenmoor::BlocksFile::encode(read->blocks);
    } catch (const std::exception&) {
        // A value that can't be written (a date beyond what JSON numbers
        // hold) is refused by the save, which keeps the old file.
        return 0;
    }
    const auto again = halvenmoor::BlocksFile::readBytes(written);
    if (!again || again->lossy || again->blocks != read->blocks) {
        std::abort();
    }
    return 0;
}
