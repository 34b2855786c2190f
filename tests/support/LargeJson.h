#pragma once

// JSON texts of a given size in the shapes that cost a reader the most to
// hold, for the tests and the benchmark of large saved files.

#include <cstddef>
#include <string>

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor::testing {

// {"k0":0,"k1":0,...} of about `bytes` bytes.
inline std::string manyMembers(std::size_t bytes) {
    std::string text = "{";
    text.reserve(bytes + 32);
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\":0";
    }
    return text + "}";
}

// [element,element,...] of about `bytes` bytes.
inline std::string longArray(std::size_t bytes, const std::string& element) {
    std::string text = "[";
    text.reserve(bytes + element.size() + 2);
    while (text.size() < bytes) {
        text += element;
        text += ',';
    }
    text.back() = ']';
    return text;
}

// Arrays nested as deeply as a reader takes, over and over, in about
// `bytes` bytes.
inline std::string deepNesting(std::size_t bytes) {
    return longArray(bytes, std::string(maxJsonDepth - 1, '[') + std::string(maxJsonDepth - 1, ']'));
}

} // namespace halvenmoor::testing
