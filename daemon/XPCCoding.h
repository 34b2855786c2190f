#pragma once

#include <string>
#include <string_view>

#include "HalvenmoorCore/support/Json.h"

namespace halvenmoor {

// The JSON form of message data and of history.json: ISO 8601 dates in whole
// UTC seconds, compact, keys in the records' own order (not sorted).
namespace XPCCoding {

JsonCodec jsonCodec();
JsonWriteOptions writeOptions();

// Throws JsonError when a value can't be written as JSON.
template <class T> std::string encode(const T& value) {
    return writeJson(halvenmoor::encode(value, jsonCodec()), writeOptions());
}

// Throws JsonError for bytes that don't hold a T.
template <class T> T decode(std::string_view bytes) {
    return halvenmoor::decode<T>(parseJson(bytes), jsonCodec());
}

} // namespace XPCCoding

} // namespace halvenmoor
