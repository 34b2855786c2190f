#include "HalvenmoorCore/model/BlocksLimits.h"

#include <algorithm>
#include <cstdio>

namespace halvenmoor {

namespace {

std::size_t roomUnder(std::size_t maximum, std::size_t used) {
    return used < maximum ? maximum - used : 0;
}

} // namespace

BlocksFootprint& BlocksFootprint::operator+=(const BlocksFootprint& other) {
    sites += other.sites;
    bytes += other.bytes;
    values += other.values;
    return *this;
}

std::optional<BlocksOverflow> BlocksLimits::overflow(const BlocksFootprint& now,
                                                     const BlocksFootprint& proposed) {
    if (proposed.sites > maxSites && proposed.sites > now.sites) {
        return BlocksOverflow{BlocksOverflow::Limit::sites, maxSites, roomUnder(maxSites, now.sites)};
    }
    const bool tooManyBytes = proposed.bytes > maxBytes && proposed.bytes > now.bytes;
    const bool tooManyValues = proposed.values > maxValues && proposed.values > now.values;
    if (tooManyBytes || tooManyValues) {
        // Values are a second measure of the same size; the room is what
        // both leave.
        const std::size_t room =
            std::min(roomUnder(maxBytes, now.bytes), roomUnder(maxValues, now.values) * bytesPerValue);
        return BlocksOverflow{BlocksOverflow::Limit::bytes, maxBytes, room};
    }
    return std::nullopt;
}

std::string BlocksLimits::sizeText(std::size_t bytes) {
    char buffer[64];
    if (bytes >= 1'000'000) {
        // Whole megabytes without a fraction; others to a tenth, cut down so
        // the room is never overstated.
        if (bytes % 1'000'000 == 0) {
            std::snprintf(buffer, sizeof buffer, "%zu MB", bytes / 1'000'000);
        } else {
            std::snprintf(buffer, sizeof buffer, "%.1f MB", static_cast<double>(bytes / 100'000) / 10.0);
        }
    } else if (bytes >= 1000) {
        std::snprintf(buffer, sizeof buffer, "%zu KB", bytes / 1000);
    } else {
        std::snprintf(buffer, sizeof buffer, "%zu bytes", bytes);
    }
    return buffer;
}

} // namespace halvenmoor
