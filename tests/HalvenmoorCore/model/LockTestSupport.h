#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/Uuid.h"
#include "tests/support/Berlin.h"

namespace halvenmoor::testing {

// A moment from ISO text with its offset, e.g. "2024-01-15T09:00:00+01:00"
// (a Monday in Berlin).
inline Date at(std::string_view text) {
    const auto date = parseIsoDate(text);
    if (!date) {
        throw std::invalid_argument("bad test date " + std::string(text));
    }
    return *date;
}

inline Uuid uuid(std::string_view text) {
    const auto id = Uuid::parse(text);
    if (!id) {
        throw std::invalid_argument("bad test id " + std::string(text));
    }
    return *id;
}

// The byte form the files use: compact with sorted keys.
template <class T> std::string writeSorted(const T& value, const JsonCodec& codec) {
    return writeJson(encode(value, codec), {.sortKeys = true});
}

template <class T> T readAs(std::string_view text, const JsonCodec& codec) {
    return decode<T>(parseJson(text), codec);
}

} // namespace halvenmoor::testing
