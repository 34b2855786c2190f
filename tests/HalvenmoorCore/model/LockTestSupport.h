#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/Json.h"
#include "HalvenmoorCore/support/Uuid.h"
#include "tests/support/Berlin.h"
#include "tests/support/Dates.h"

namespace halvenmoor::testing {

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
