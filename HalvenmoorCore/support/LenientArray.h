#pragma once

#include <exception>
#include <optional>
#include <vector>

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

// What an array read element by element kept.
template <class T> struct LenientArray {
    std::vector<T> elements; // those that decoded, in file order
    bool skipped = false;    // some element did not decode and was left out
};

// Reads a JSON array one element at a time, leaving out the elements that
// don't decode; none when the value is not an array at all.
template <class T>
std::optional<LenientArray<T>> decodeLenientArray(const Json& json, const JsonCodec& codec) {
    if (!json.is_array()) {
        return std::nullopt;
    }
    LenientArray<T> result;
    for (const Json& element : json) {
        try {
            result.elements.push_back(decode<T>(element, codec));
        } catch (const std::exception&) {
            result.skipped = true;
        }
    }
    return result;
}

} // namespace halvenmoor
