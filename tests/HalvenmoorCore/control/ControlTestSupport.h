#pragma once

// Small helpers shared by the tests of requests, locks, rules and reports.

#include <stdexcept>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "HalvenmoorCore/control/ControlTime.h"
#include "HalvenmoorCore/control/JSONValue.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Date.h"
#include "tests/support/Berlin.h"
#include "tests/support/Dates.h"

namespace halvenmoor::testing {

inline JSONValue json(std::string_view text) {
    const auto value = JSONValue::parse(text);
    if (!value) {
        throw std::invalid_argument("not JSON: " + std::string(text));
    }
    return *value;
}

inline const std::string& berlinZone() {
    static const std::string zone = "Europe/Berlin";
    return zone;
}

// Quotation marks around a name, as the refusals write them.
inline std::string quoted(std::string_view text) {
    return "\u201C" + std::string(text) + "\u201D";
}

} // namespace halvenmoor::testing
