#pragma once

#include <cstdint>

#include "HalvenmoorCore/model/ClosedRange.h"
#include "HalvenmoorCore/support/JsonTypes.h"

namespace halvenmoor {

// A block's daily allowance of timed opens. Stored as given; everything that
// uses it goes through clamped().
struct OpenLimit {
    std::int64_t opens = 0;   // opens allowed per day
    std::int64_t minutes = 0; // length of one open

    static constexpr ClosedRange<std::int64_t> opensRange{1, 20};
    static constexpr ClosedRange<std::int64_t> minutesRange{1, 60};

    // What the block editor's timed-opens switch starts from: 3 opens of 5 minutes.
    static constexpr OpenLimit standard() { return OpenLimit{3, 5}; }

    OpenLimit clamped() const { return OpenLimit{opensRange.clamp(opens), minutesRange.clamp(minutes)}; }
    // Seconds of one open: 60...3600.
    double duration() const { return static_cast<double>(minutesRange.clamp(minutes)) * 60.0; }

    bool operator==(const OpenLimit&) const = default;
};

Json toJson(const OpenLimit& limit, const JsonCodec& codec);
void fromJson(const Json& json, OpenLimit& limit, const JsonCodec& codec);

} // namespace halvenmoor
