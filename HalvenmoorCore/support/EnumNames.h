#pragma once

// The raw texts of an enum's cases: the one table every enum that is written
// as text keeps, giving its text, its reading back and its bare JSON string.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

// names[i] is the text of the case whose value is i; the cases count up from
// zero. typeName names the enum in the errors of fromJson.
template <class E, std::size_t N> struct EnumNames {
    std::string_view typeName;
    std::array<std::string_view, N> names;

    constexpr std::string_view rawText(E value) const { return names[static_cast<std::size_t>(value)]; }

    // The case whose text is exactly text, or none.
    constexpr std::optional<E> parseRaw(std::string_view text) const {
        for (std::size_t i = 0; i < N; ++i) {
            if (names[i] == text) {
                return static_cast<E>(i);
            }
        }
        return std::nullopt;
    }

    // A bare JSON string.
    Json toJson(E value) const { return Json(std::string(rawText(value))); }
    // Refuses anything but one of the texts with a JsonError naming typeName.
    E fromJson(const Json& json) const { return static_cast<E>(decodeRawText(json, names, typeName)); }
};

} // namespace halvenmoor
