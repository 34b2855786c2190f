#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor::testing {

// A moment from ISO 8601 text with its offset, e.g. "2024-01-15T09:00:00+01:00"
// or "2026-03-02T10:00:00Z". A text that isn't one is a fault of the test.
inline Date at(std::string_view iso) {
    const auto date = parseIsoDate(iso);
    if (!date) {
        throw std::invalid_argument("bad test date " + std::string(iso));
    }
    return *date;
}

} // namespace halvenmoor::testing
